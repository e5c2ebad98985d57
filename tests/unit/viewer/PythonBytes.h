#pragma once
// Runs a short python3 program and returns what it wrote to stdout as bytes, so
// tests can compare our records with ones built independently by Python's struct.

#include "tests/fixtures/TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dvr::test {

inline std::vector<uint8_t> pythonBytes(const std::string& program)
{
    TempDir dir;
    const auto script = dir / "make.py";
    writeFile(script, std::vector<unsigned char>(program.begin(), program.end()));
    const std::string command = "python3 " + script.string();
    std::vector<uint8_t> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    uint8_t buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    if (::pclose(pipe) != 0)
        out.clear();
    return out;
}

} // namespace dvr::test
