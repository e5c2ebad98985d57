/*
 * Spawns a program, waits for it, and reads processor time from getrusage. The kernel adds a
 * child's time to the children's total once it has been waited for, so a difference taken around
 * runProgram covers that run.
 */
#include "bench/BenchProgram.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace dvr::bench {

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

} // namespace

bool runProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    // The pointers refer to the strings in `arguments`, which is this function's own copy and
    // outlives the spawn.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ownCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

double childrenCpuSeconds()
{
    return cpuSeconds(RUSAGE_CHILDREN);
}

} // namespace dvr::bench
