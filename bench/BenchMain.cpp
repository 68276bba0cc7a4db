// arx-bench: the engine's benchmarks, with the peer engine's pile beside ours when it is
// built in. Standard output carries only the benchmark report (console table or
// --benchmark_format=json): the engine's own console lines (clean-up report, shape dumps)
// go to /dev/null, where they still cost their formatting but no terminal time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>

int main(int argc, char** argv) {
    // Initialize first: --help prints its usage on the real standard output and exits.
    benchmark::Initialize(&argc, argv);
    std::fflush(stdout);
    const int reportFd = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (reportFd < 0 || devNull < 0) {
        std::perror("arx-bench: cannot set up the report stream");
        return 1;
    }
    __gnu_cxx::stdio_filebuf<char> report(reportFd, std::ios::out);
    std::streambuf* console = std::cout.rdbuf(&report);
    dup2(devNull, STDOUT_FILENO);
    close(devNull);

    int code = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        code = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();

    std::cout.flush();
    std::cout.rdbuf(console);
    return code;
}
