// Console: where the engine's console lines go. The geometry clean-up reports every change it
// makes, every built shape is dumped once, the debug keys print on demand, and model and image
// import print a warning for a file they cannot use. All of it is written through this one
// sink, which the entry point sets once before building anything: a level below which lines
// are left out (--quiet leaves out the shape-build lines), and the stream that takes the
// console lines (standard error when standard output carries the state document).
#pragma once

#include <cstdio>
#include <string_view>

/// Kinds of console line, from the most to the least verbose.
enum class ConsoleLevel {
    Build,    // the shape build: clean-up changes and the dump after each build
    Info,     // what a key or a rare event asks for: debug index, dump on demand, timer errors
    Warning,  // a file that cannot be used, and why; always on standard error
};

struct ConsoleSink {
    ConsoleLevel level = ConsoleLevel::Build;  // lines of a lower level are left out
    std::FILE* stream = stdout;                // takes Build and Info lines

    /// Lines of this level are written.
    bool shows(ConsoleLevel lineLevel) const { return lineLevel >= level; }
};

/// The process's console, set by the entry point; tests may set and restore it.
ConsoleSink& console();

/// Writes printf-formatted text at a level (nothing when the level is left out).
void consolePrint(ConsoleLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Writes text at a level as it is, in one write.
void consoleWrite(ConsoleLevel level, std::string_view text);
