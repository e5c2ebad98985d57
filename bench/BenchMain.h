// The main() of the benchmark programs.
#pragma once

namespace dvr::bench {

// Runs the program's benchmarks as BENCHMARK_MAIN does.
int runBenchmarks(int argc, char** argv);

// Runs the program's benchmarks with FFmpeg's log silenced: the parameter sets
// alone give no picture, which FFmpeg reports each time.
int runDecoderBenchmarks(int argc, char** argv);

} // namespace dvr::bench
