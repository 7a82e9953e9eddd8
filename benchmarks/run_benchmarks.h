#pragma once

// The tail every benchmark program shares: Google Benchmark's run over the program's own
// arguments, once the program has made its Qt application.

#include <benchmark/benchmark.h>

namespace korvik::benchmarks {

inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace korvik::benchmarks
