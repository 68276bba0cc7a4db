// arx-validate: runs every validation case headless in both solver modes, and in Bullet where it
// was built with it, and prints the table of answers, figures and misses, a row per figure; exit
// 0 when every figure passes in both modes or is listed as a known failure. The verdict is our
// engine's; Bullet's column is for comparison.
//   arx-validate [--case NAME] [--markdown]
// NAME is a case's name or one of its rows'.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ValidationCase.h"
#include "core/Console.h"

namespace {

/// The peer engine's figure, or "-" where it did not run.
std::string bulletText(const CaseResult& r, const FigureResult& f) {
    if (!r.bulletRan) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", f.bullet);
    return text;
}

void printRows(const ValidationCase& c, const CaseResult& r, bool markdown) {
    if (!r.error.empty()) {
        std::printf(markdown ? "| %s | %s | %s |\n" : "%-16s %s: %s\n", c.name.c_str(), "cannot run",
                    r.error.c_str());
        return;
    }
    for (size_t i = 0; i < c.figures.size(); ++i) {
        const CaseFigure& figure = c.figures[i];
        const FigureResult& f = r.figures[i];
        const std::string verdict = f.pass()                      ? "pass"
                                    : figure.knownFailure.empty() ? "FAIL"
                                                                  : "fails: " + figure.knownFailure;
        const double worst = std::fmax(f.modes[0].miss, f.modes[1].miss);
        const std::string bullet = bulletText(r, f);
        if (markdown) {
            std::printf("| %s | %s | %.6g | %.6g | %.6g | %s | %.2g | %.2g | %s |\n", figure.name.c_str(),
                        figure.quantity.c_str(), f.answer, f.modes[0].figure, f.modes[1].figure,
                        bullet.c_str(), worst, figure.tolerance, verdict.c_str());
        } else {
            std::printf("%-16s %-22s %12.6g %12.6g %12.6g %12s %9.2g %9.2g  %s\n", figure.name.c_str(),
                        figure.quantity.c_str(), f.answer, f.modes[0].figure, f.modes[1].figure,
                        bullet.c_str(), worst, figure.tolerance, verdict.c_str());
        }
    }
}

/// What the peer engine's run of some cases said, once for all of them.
struct BulletNote {
    std::string text;
    std::vector<std::string> cases;
};

void addNote(std::vector<BulletNote>& notes, const std::string& text, const std::string& caseName) {
    if (text.empty()) {
        return;
    }
    for (BulletNote& note : notes) {
        if (note.text == text) {
            note.cases.push_back(caseName);
            return;
        }
    }
    notes.push_back({text, {caseName}});
}

bool selected(const ValidationCase& c, const std::string& only) {
    if (only.empty() || c.name == only) {
        return true;
    }
    for (const CaseFigure& f : c.figures) {
        if (f.name == only) {
            return true;
        }
    }
    return false;
}

/// Figures that miss without a reason on the table.
int unexpectedFailures(const ValidationCase& c, const CaseResult& r) {
    if (!r.error.empty()) {
        return 1;
    }
    int failed = 0;
    for (size_t i = 0; i < c.figures.size(); ++i) {
        failed += r.figures[i].pass() || !c.figures[i].knownFailure.empty() ? 0 : 1;
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    bool markdown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--markdown") == 0) {
            markdown = true;
        } else {
            std::fprintf(stderr, "usage: arx-validate [--case NAME] [--markdown]\n");
            return 2;
        }
    }
    // The shape builds' console lines are no part of the table, and the rare events' (a body
    // that fell off the terrain resets the scene) go beside it, on standard error.
    console().level = ConsoleLevel::Info;
    console().stream = stderr;
    const std::vector<ValidationCase> cases = validationCases();
    if (markdown) {
        std::printf("| case | figure | answer | ours cold | ours warm | Bullet | miss | tolerance | |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
    } else {
        std::printf("%-16s %-22s %12s %12s %12s %12s %9s %9s\n", "case", "figure", "answer", "cold", "warm",
                    "Bullet", "miss", "tolerance");
    }
    int ran = 0;
    int failed = 0;
    std::vector<BulletNote> notes;
    for (const ValidationCase& c : cases) {
        if (!selected(c, only)) {
            continue;
        }
        const CaseResult row = runValidationCase(c, true);
        printRows(c, row, markdown);
        ++ran;
        // A figure the table says the engine's model misses does not fail the run.
        failed += unexpectedFailures(c, row);
        addNote(notes, row.bulletNote, c.name);
    }
    if (ran == 0) {
        std::fprintf(stderr, "arx-validate: no case named '%s'\n", only.c_str());
        return 2;
    }
    if (!notes.empty()) {
        std::printf("\nBullet:\n");
        for (const BulletNote& note : notes) {
            std::string cases;
            for (const std::string& name : note.cases) {
                cases += (cases.empty() ? "" : ", ") + name;
            }
            std::printf(markdown ? "- %s (%s)\n" : "  %s (%s)\n", note.text.c_str(), cases.c_str());
        }
    }
    return failed == 0 ? 0 : 1;
}
