// The direction of the code's dependencies: every #include of the tree is held to the table of
// what each folder may use, so that a wrong include fails here, with the file, the line and
// the folder it reaches, instead of tying two libraries into a knot that shows much later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// The folders whose code each folder may include besides its own. tests/ is left out: its
/// suites exercise every layer.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"core", {}},
    {"geometry", {"core"}},
    {"constraints", {"core"}},
    {"collision", {"core", "constraints", "geometry"}},
    {"render", {"core", "geometry"}},
    {"app", {"core", "geometry", "constraints", "collision", "render"}},
    {"bench", {"core", "geometry", "constraints", "collision", "render", "app"}},
    {"fuzz", {"core", "geometry", "app"}},
    {"validation", {"core", "geometry", "constraints", "collision", "render", "app"}},
    {"tools", {}},
};

/// The engine runs without a display: its folders include no GL or window-system header.
const std::set<std::string> kEngine = {"core", "geometry", "constraints", "collision"};
const char* const kWindowHeaders[] = {"GL/", "GLFW/", "X11/"};

/// The first folder of path below root, or "" when path lies outside root.
std::string topFolder(const fs::path& root, const fs::path& path) {
    fs::path rel = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (rel.empty() || *rel.begin() == "..") {
        return "";
    }
    return rel.begin()->string();
}

/// The folder a quoted include reaches: next to the including file first, then from the root
/// (the include directory of every library). A name found in neither place counts by its first
/// folder when that is one of the table's, since it would be looked for there.
std::string includedFolder(const fs::path& root, const fs::path& file, const std::string& name) {
    for (const fs::path& base : {file.parent_path(), root}) {
        fs::path candidate = base / name;
        if (fs::exists(candidate)) {
            return topFolder(root, candidate);
        }
    }
    std::string first = fs::path(name).begin()->string();
    return kMayUse.contains(first) ? first : "";
}

std::string allowedList(const std::string& folder) {
    std::string list;
    for (const std::string& f : kMayUse.at(folder)) {
        list += (list.empty() ? "" : ", ") + f;
    }
    return list.empty() ? "nothing else" : list;
}

/// An include directive's opening delimiter ('<' or '"') and the name it gives.
struct Include {
    char delimiter;
    std::string name;
};

/// The include a line makes, however it is spaced ("  #  include <x>"), or none. Read by hand:
/// std::regex trips GCC's uninitialised-use warning in the sanitizer build.
std::optional<Include> includeOf(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') {
        return std::nullopt;
    }
    i = line.find_first_not_of(" \t", i + 1);
    const std::string keyword = "include";
    if (i == std::string::npos || line.compare(i, keyword.size(), keyword) != 0) {
        return std::nullopt;
    }
    i = line.find_first_not_of(" \t", i + keyword.size());
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) {
        return std::nullopt;
    }
    const char close = line[i] == '<' ? '>' : '"';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos || end == i + 1) {
        return std::nullopt;
    }
    return Include{line[i], line.substr(i + 1, end - i - 1)};
}

/// One line per include of the tree under root that goes against the table.
std::vector<std::string> layerViolations(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [folder, mayUse] : kMayUse) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& file = entry.path();
            if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) {
                continue;
            }
            std::ifstream in(file);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const std::optional<Include> include = includeOf(line);
                if (!include) {
                    continue;
                }
                const std::string& name = include->name;
                const std::string where = file.lexically_relative(root).string() + ":" +
                                          std::to_string(number) + " includes " + name;
                if (include->delimiter == '<') {
                    for (const char* prefix : kWindowHeaders) {
                        if (kEngine.contains(folder) && name.starts_with(prefix)) {
                            found.push_back(where + ": the engine includes no GL or window header");
                        }
                    }
                    continue;
                }
                const std::string target = includedFolder(root, file, name);
                if (!target.empty() && target != folder && !mayUse.contains(target)) {
                    found.push_back(where + ": " + folder + "/ may use " + allowedList(folder));
                }
            }
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    return text;
}

}  // namespace

TEST(Layers, EveryIncludeOfTheTreeFollowsTheTable) {
    const std::vector<std::string> found = layerViolations(ARX_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << joined(found);
}

// A small tree with one include of each kind: the check must name exactly the wrong ones,
// however they are spelt.
TEST(Layers, WrongIncludesAreFoundAndRightOnesPass) {
    const fs::path root = fs::path(::testing::TempDir()) / ("arx-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct File {
        const char* path;
        const char* text;
    };
    const File files[] = {
        {"core/Vector.h", "#pragma once\n"},
        {"core/Body.h", "#include \"core/Vector.h\"\n#include \"app/Application.h\"\n"},
        {"geometry/Shape.h", "#include \"core/Vector.h\"\n"},
        {"geometry/Shape.cpp", "#include <GL/gl.h>\n#include \"Shape.h\"\n"},
        {"collision/Pair.cpp", "#include \"geometry/Shape.h\"\n  #  include \"../render/Renderer.h\"\n"},
        {"render/Renderer.h", "#include <GL/gl.h>\n#include \"geometry/Shape.h\"\n"},
        {"app/Application.h", "#include \"render/Renderer.h\"\n#include \"collision/Pair.h\"\n"},
    };
    for (const File& f : files) {
        fs::create_directories((root / f.path).parent_path());
        std::ofstream(root / f.path) << f.text;
    }
    const std::vector<std::string> found = layerViolations(root);
    fs::remove_all(root);

    const std::vector<std::string> expected = {
        "collision/Pair.cpp:2 includes ../render/Renderer.h: collision/ may use constraints, core, geometry",
        "core/Body.h:2 includes app/Application.h: core/ may use nothing else",
        "geometry/Shape.cpp:1 includes GL/gl.h: the engine includes no GL or window header",
    };
    std::vector<std::string> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected) << joined(found);
}
