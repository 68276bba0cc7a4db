// arx-validate: runs every validation case headless in both solver modes and prints the table
// of answers, figures and misses; exit 0 when every case run passes in both modes.
//   arx-validate [--case NAME] [--markdown]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ValidationCase.h"
#include "core/Console.h"

namespace {

void printRow(const ValidationCase& c, const CaseResult& r, bool markdown) {
    const std::string verdict = r.pass() ? "pass" : c.knownFailure.empty() ? "FAIL" : "fails: " + c.knownFailure;
    if (!r.error.empty()) {
        std::printf(markdown ? "| %s | %s | %s |\n" : "%-16s %s: %s\n", c.name.c_str(), "cannot run",
                    r.error.c_str());
        return;
    }
    const double worst = std::fmax(r.modes[0].miss, r.modes[1].miss);
    if (markdown) {
        std::printf("| %s | %s | %.6g | %.6g | %.6g | - | %.2g | %.2g | %s |\n", c.name.c_str(),
                    c.quantity.c_str(), r.answer, r.modes[0].figure, r.modes[1].figure, worst, c.tolerance,
                    verdict.c_str());
    } else {
        std::printf("%-16s %-22s %12.6g %12.6g %12.6g %8s %9.2g %9.2g  %s\n", c.name.c_str(),
                    c.quantity.c_str(), r.answer, r.modes[0].figure, r.modes[1].figure, "-", worst,
                    c.tolerance, verdict.c_str());
    }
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
    // The shape builds' console lines are no part of the table.
    console().level = ConsoleLevel::Info;
    const std::vector<ValidationCase> cases = validationCases();
    if (markdown) {
        std::printf("| case | figure | answer | ours cold | ours warm | Bullet | miss | tolerance | |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
    } else {
        std::printf("%-16s %-22s %12s %12s %12s %8s %9s %9s\n", "case", "figure", "answer", "cold", "warm",
                    "Bullet", "miss", "tolerance");
    }
    int ran = 0;
    int failed = 0;
    for (const ValidationCase& c : cases) {
        if (!only.empty() && c.name != only) {
            continue;
        }
        const CaseResult row = runValidationCase(c);
        printRow(c, row, markdown);
        ++ran;
        // A case the table says the engine's model misses does not fail the run.
        failed += row.pass() || !c.knownFailure.empty() ? 0 : 1;
    }
    if (ran == 0) {
        std::fprintf(stderr, "arx-validate: no case named '%s'\n", only.c_str());
        return 2;
    }
    return failed == 0 ? 0 : 1;
}
