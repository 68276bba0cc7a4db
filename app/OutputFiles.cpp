#include "app/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool outputWritable(const std::string& path, std::string& reason) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    // Append mode creates a missing file and leaves an existing one as it is.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    std::fclose(file);
    if (!existed) {
        std::filesystem::remove(path, ec);
    }
    return true;
}
