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
    std::FILE* stream = streamFor(sink, level);
    std::vfprintf(stream, format, args);
    va_end(args);
    // A line reaches a redirected stream when it happens, not when the buffer fills or the run ends.
    std::fflush(stream);
}

void consoleWrite(ConsoleLevel level, std::string_view text) {
    const ConsoleSink& sink = console();
    if (!sink.shows(level)) {
        return;
    }
    std::FILE* stream = streamFor(sink, level);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
