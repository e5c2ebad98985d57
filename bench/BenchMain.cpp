/*
 * Wraps Google Benchmark's start, run and shutdown sequence. Initialize takes the flags it knows
 * out of argv, so whatever remains counts as unrecognised and ends the program with 1.
 */
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

namespace dvr::bench {

int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int runDecoderBenchmarks(int argc, char** argv)
{
    av_log_set_level(AV_LOG_FATAL);
    return runBenchmarks(argc, argv);
}

} // namespace dvr::bench
