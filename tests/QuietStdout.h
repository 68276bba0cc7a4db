// Keeps the geometry clean-up's console report (and any other standard output) out of a test's
// log while a scene is built or run.
#pragma once

#include <unistd.h>

#include <cstdio>

/// Sends standard output to /dev/null while it lives.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        std::FILE* devNull = std::fopen("/dev/null", "w");
        if (devNull != nullptr) {
            dup2(fileno(devNull), STDOUT_FILENO);
            std::fclose(devNull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved = -1;
};
