/*
 * Runs the arx-demo binary as a child with its standard output and error on two pipes, polls both
 * until each reaches end of file, and then reaps the child for its exit code; a run can be sent
 * SIGTERM once it first writes output, or after a fallback wait. isJsonText checks well-formedness
 * with a recursive reader whose nesting depth is capped. parseState pulls figures out of a state
 * document by searching for keys rather than parsing it, so it depends on the order the keys are
 * written in. ScratchDirectory creates a directory with mkdtemp and removes its whole tree on
 * destruction.
 */
#include "DemoProcess.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef ARX_DEMO_PATH
#error "ARX_DEMO_PATH must name the arx-demo binary"
#endif

namespace {

/// Bytes read from a pipe per call.
constexpr size_t kReadBytes = 4096;
/// Exit code of the child when it cannot change directory or start the program.
constexpr int kLaunchFailed = 127;
/// Wait for the first output of a run that is to be stopped; SIGTERM is sent anyway after it
/// (ms).
constexpr int kStopFallbackMs = 30000;

/// Appends what the pipe holds; false at its end.
bool drain(int fd, std::string& into) {
    // Reads at most one buffer per call, and the poll loop calls it again when more is ready. A
    // return of zero (end of file) and a negative return (error) both report the pipe as finished.
    char buffer[kReadBytes];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    into.append(buffer, static_cast<size_t>(n));
    return true;
}

/// The value text after "key": from `from` on (up to the next ',' or '}'); npos-safe.
std::string valueAfter(const std::string& doc, const std::string& key, size_t from, size_t& end) {
    size_t at = doc.find("\"" + key + "\":", from);
    if (at == std::string::npos) {
        end = std::string::npos;
        return {};
    }
    // Skips the two quotes and the colon. For example, with key "frame" in `"frame":12,`, at lands
    // on '1', end on ',', and the result is "12". A value with no ',' or '}' after it runs to the
    // end of the text.
    at += key.size() + 3;
    end = doc.find_first_of(",}", at);
    return doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

/// Reads the array of `count` numbers after "key": from `from` on into out (may be null);
/// false when the key is missing or a value is null (a NaN or an infinity was written).
bool readArray(const std::string& doc, const std::string& key, size_t from, float* out, int count) {
    size_t at = doc.find("\"" + key + "\":[", from);
    if (at == std::string::npos) {
        return false;
    }
    // Skips the quotes, the colon and the '['. Each element runs up to the next ',' or ']'. A null
    // element stops strtod at its first character, so parsedEnd equals the start and the call
    // fails.
    at += key.size() + 4;
    for (int i = 0; i < count; ++i) {
        size_t end = doc.find_first_of(",]", at);
        if (end == std::string::npos) {
            return false;
        }
        std::string text = doc.substr(at, end - at);
        char* parsedEnd = nullptr;
        double v = std::strtod(text.c_str(), &parsedEnd);
        if (parsedEnd == text.c_str() || !std::isfinite(v)) {
            return false;
        }
        if (out != nullptr) {
            out[i] = static_cast<float>(v);
        }
        at = end + 1;
    }
    return true;
}

/// A strict reader of JSON that only says whether the text is well formed.
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : text(text) {}

    // One value followed by nothing but white space; any trailing text, such as a second value,
    // fails the check.
    bool wholeText() {
        skipSpace();
        if (!value()) {
            return false;
        }
        skipSpace();
        return at == text.size();
    }

  private:
    bool value() {
        // Each nested value adds a level, so deeper input is rejected instead of growing the
        // recursion without bound.
        if (++depth > kMaxDepth) {
            return false;
        }
        bool ok = false;
        if (at < text.size()) {
            const char c = text[at];
            // Any other character is tried as a literal first. A failed literal moves nothing, so
            // number() starts from the same position.
            ok = c == '{' ? object() : c == '[' ? array() : c == '"' ? string() : literal() || number();
        }
        --depth;
        return ok;
    }
    bool object() {
        ++at;
        skipSpace();
        if (take('}')) {
            return true;
        }
        // A trailing comma fails, because string() then sees '}' instead of a quote.
        do {
            skipSpace();
            if (!string()) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            if (!value()) {
                return false;
            }
            skipSpace();
        } while (take(','));
        return take('}');
    }
    bool array() {
        ++at;
        skipSpace();
        if (take(']')) {
            return true;
        }
        do {
            skipSpace();
            if (!value()) {
                return false;
            }
            skipSpace();
        } while (take(','));
        return take(']');
    }
    bool string() {
        if (!take('"')) {
            return false;
        }
        while (at < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[at++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (at >= text.size()) {
                    return false;
                }
                const char e = text[at++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (at >= text.size() || std::isxdigit(static_cast<unsigned char>(text[at++])) == 0) {
                            return false;
                        }
                    }
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    bool literal() {
        for (const char* word : {"true", "false", "null"}) {
            // compare clips at the end of the text, so a "tru" at the very end does not match.
            if (text.compare(at, std::strlen(word), word) == 0) {
                at += std::strlen(word);
                return true;
            }
        }
        return false;
    }
    /// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number() {
        take('-');
        // A leading zero ends the integer part. For "01", take('0') succeeds and the number stops
        // before '1'; the caller then fails on the leftover digit.
        if (!take('0') && !digits()) {
            return false;
        }
        if (take('.') && !digits()) {
            return false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) {
                take('-');
            }
            return digits();
        }
        return true;
    }
    bool digits() {
        const size_t start = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        return at > start;
    }
    bool take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    void skipSpace() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }

    /// Nesting deeper than any document of the program (levels).
    static constexpr int kMaxDepth = 64;
    // The reader holds only a reference, so it must not outlive the string it reads; isJsonText
    // keeps both within one expression.
    const std::string& text;
    size_t at = 0;
    int depth = 0;
};

}  // namespace

bool isJsonText(const std::string& text) {
    return JsonReader(text).wholeText();
}

DemoRun runDemo(const std::vector<std::string>& arguments, const DemoLaunch& launch) {
    // When a pipe or the fork fails, the run keeps exitCode -1 and empty output.
    DemoRun run;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) {
        return run;
    }
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    std::string program = ARX_DEMO_PATH;
    // execv needs char* pointers, so argv points into local copies, which must not change until
    // execv is called.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // A windowed run under AddressSanitizer leaves leak checking out: at exit LeakSanitizer
    // stops every thread, the GL driver's among them, and that stop itself crashes now and
    // then on a loaded machine ("Tracer caught signal 11"), failing a run that did nothing
    // wrong. The program's own leaks are still checked by its headless runs.
    const bool windowed = !launch.withoutDisplay &&
                          std::find(arguments.begin(), arguments.end(), "--headless") == arguments.end();
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Any existing sanitizer options are kept, with the leak setting appended after a ':'.
    std::string windowedSanitizerOptions =
        (sanitizerOptions != nullptr ? std::string(sanitizerOptions) + ":" : std::string()) +
        "detect_leaks=0";

    pid_t pid = fork();
    if (pid == 0) {
        // In the child, the pipes' write ends become descriptors 1 and 2, and all four original
        // pipe descriptors are then closed.
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // A failed chdir and a failed execv both end the child with 127 through _exit.
        if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) {
            _exit(kLaunchFailed);
        }
        if (launch.withoutDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (windowed) {
            setenv("ASAN_OPTIONS", windowedSanitizerOptions.c_str(), 1);
        }
        execv(program.c_str(), argv.data());
        _exit(kLaunchFailed);
    }
    // The parent must close its own write ends, or its reads would never see end of file while it
    // still held them.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    bool signalled = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        bool stopPending = launch.stopOnFirstOutput && !signalled;
        // The timeout applies only while a stop is still pending; otherwise poll blocks until a
        // pipe has data or closes. A return of 0 means no output came within the fallback wait.
        int ready = poll(fds, 2, stopPending ? kStopFallbackMs : -1);
        // On a poll error the loop ends, and any pipes still open are closed below.
        if (ready < 0) {
            break;
        }
        if (ready == 0) {
            kill(pid, SIGTERM);
            signalled = true;
            continue;
        }
        for (pollfd& p : fds) {
            // POLLHUP and POLLERR are drained as well, so that end of file is read and the pipe
            // gets closed. Entries set to -1 are already finished.
            if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            if (!drain(p.fd, p.fd == outPipe[0] ? run.out : run.err)) {
                close(p.fd);
                p.fd = -1;
                --open;
            }
        }
        // The signal is sent only once; reading continues until the child closes both pipes.
        if (launch.stopOnFirstOutput && !signalled && !run.out.empty()) {
            kill(pid, SIGTERM);
            signalled = true;
        }
    }
    for (pollfd& p : fds) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal did not exit normally, so exitCode keeps -1.
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

int linesContaining(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts lines, not occurrences: "ab ab" with the needle "ab" counts as 1.
        count += line.find(needle) != std::string::npos ? 1 : 0;
    }
    return count;
}

StateFigures parseState(const std::string& doc) {
    StateFigures s;
    size_t end = 0;
    // The text must start exactly with `{"app":`, with no leading white space.
    if (doc.find("{\"app\":") != 0) {
        return s;
    }
    // Each figure comes from the first match of its key anywhere in the document; if any is
    // missing, the result keeps parsed false.
    std::string frame = valueAfter(doc, "frame", 0, end);
    std::string framesRun = valueAfter(doc, "framesRun", 0, end);
    std::string constraints = valueAfter(doc, "constraints", 0, end);
    std::string pairs = valueAfter(doc, "pairs", 0, end);
    size_t bodies = doc.find("\"bodies\":[");
    if (frame.empty() || framesRun.empty() || constraints.empty() || pairs.empty() ||
        bodies == std::string::npos) {
        return s;
    }
    s.frame = std::atoi(frame.c_str());
    s.framesRun = std::atoi(framesRun.c_str());
    s.constraints = std::atoi(constraints.c_str());
    s.pairs = std::atoi(pairs.c_str());
    size_t profile = doc.find("\"profile\":", bodies);
    // A body starts at each `{"name":` after the bodies array begins and before "profile". With no
    // "profile" key, profile is npos and every later name counts.
    for (size_t at = doc.find("{\"name\":", bodies); at != std::string::npos && at < profile;
         at = doc.find("{\"name\":", at + 1)) {
        BodyState b;
        b.name = valueAfter(doc, "name", at, end);
        // Compares the raw value text, so only a literal true sets fixed.
        b.fixed = valueAfter(doc, "fixed", at, end) == "true";
        // Only the position is kept; the other arrays are just checked for finite numbers, and &&
        // stops at the first failure.
        b.finite = readArray(doc, "position", at, b.position, 3) &&
                   readArray(doc, "orientation", at, nullptr, 4) &&
                   readArray(doc, "linearVelocity", at, nullptr, 3) &&
                   readArray(doc, "angularVelocity", at, nullptr, 3);
        s.bodies.push_back(b);
    }
    // Requires a "hash" key after the profile.
    s.parsed = profile != std::string::npos && doc.find("\"hash\":", profile) != std::string::npos;
    return s;
}

StateFigures readStateFile(const std::filesystem::path& path) {
    // A file that cannot be opened yields empty text, so parsed stays false.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseState(text.str());
}

ScratchDirectory::ScratchDirectory(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("arx-" + tag + "-XXXXXX")).string();
    // mkdtemp overwrites the XXXXXX in pattern; if it fails, root stays empty and path() returns
    // an empty path.
    if (mkdtemp(pattern.data()) != nullptr) {
        root = pattern;
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!root.empty()) {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(root, ignored);
    }
}
