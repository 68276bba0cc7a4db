#include "core/Console.h"

#include <cstdarg>

namespace {

/// Warnings go to standard error whatever the console stream: they are the one line a user
/// needs when a file is unusable, and must never mix into a document on standard output.
std::FILE* streamFor(const ConsoleSink& sink, ConsoleLevel level) {
    return level == ConsoleLevel::Warning ? stderr : sink.stream;
}

}  // namespace

ConsoleSink& console() {
    static ConsoleSink sink;
    return sink;
}

void consolePrint(ConsoleLevel level, const char* format, ...) {
    const ConsoleSink& sink = console();
    if (!sink.shows(level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(streamFor(sink, level), format, args);
    va_end(args);
}

void consoleWrite(ConsoleLevel level, std::string_view text) {
    const ConsoleSink& sink = console();
    if (!sink.shows(level)) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), streamFor(sink, level));
}
