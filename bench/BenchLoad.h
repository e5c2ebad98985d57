// What the load benchmarks (a whole program under a recorder's load) share:
// the process's and the thread's CPU time, resident memory, percentiles and
// the folder of the benchmark program (where recorder-sim and the cached
// camera streams are).
#pragma once

#include <filesystem>
#include <vector>

namespace dvr::bench {

// User + system time of every thread of the process so far (getrusage).
double processCpuSeconds();
// CPU time of the calling thread so far.
double threadCpuSeconds();
// The process's resident memory (VmRSS) in KiB.
long residentKb();
// The p-quantile (0..1) of `values`, nearest rank; 0 for none.
double percentile(std::vector<double> values, double p);
// The folder of the running program.
std::filesystem::path programFolder();

} // namespace dvr::bench
