// The arx-demo binary run as a child process, and the reading of its state document: the
// tests that use it judge the program by what a user sees, its exit code, its lines on
// standard error and the document it writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct DemoRun {
    int exitCode = -1;  // -1 when the process did not exit normally (killed by a signal)
    std::string out;    // standard output
    std::string err;    // standard error
};

/// How the program is started besides its arguments.
struct DemoLaunch {
    std::filesystem::path directory;  // working directory; empty: the current one
    bool withoutDisplay = false;      // DISPLAY and WAYLAND_DISPLAY removed
    bool stopOnFirstOutput = false;   // SIGTERM once the program has written to standard output
                                      // (or after 30 s without output)
};

/// Runs the binary named by ARX_DEMO_PATH with arguments and waits for it.
DemoRun runDemo(const std::vector<std::string>& arguments, const DemoLaunch& launch = DemoLaunch());

/// The whole text is one JSON value (RFC 8259), with nothing but white space around it.
bool isJsonText(const std::string& text);

/// Lines of text that contain `needle`.
int linesContaining(const std::string& text, const std::string& needle);

/// One body of a state document.
struct BodyState {
    std::string name;
    bool fixed = false;
    bool finite = true;  // every number of its pose and velocities is finite (none was null)
    float position[3] = {0, 0, 0};
};

/// The figures of a state document that the tests judge.
struct StateFigures {
    bool parsed = false;  // the document has the keys below in the documented order
    int frame = 0;
    int framesRun = 0;
    int constraints = 0;
    int pairs = 0;
    std::vector<BodyState> bodies;
};

/// Reads a state document (its text); `parsed` is false when it is not one.
StateFigures parseState(const std::string& document);
/// Reads the state document in a file.
StateFigures readStateFile(const std::filesystem::path& path);

/// A fresh, empty directory under the system's temporary directory, removed with its
/// contents when the object goes.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const std::string& tag);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return root; }

  private:
    std::filesystem::path root;
};
