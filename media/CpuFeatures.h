#pragma once
// Processor feature word, one bit per feature. Only the SSE2 and AVX2 bits
// decide anything (the comb deinterlacer's choice of line routine).

#include <cstdint>

// The feature word of the processor running this program (bits: dvr::CpuFeature).
// Read once; later calls return the same word.
int GetCpuFeatures();

namespace dvr {

// Bits of the feature word.
namespace CpuFeature {
inline constexpr int CpuidRuns = 0x0001;      // the CPUID instruction runs
inline constexpr int StandardLeaves = 0x0002; // highest standard leaf is not 0
inline constexpr int ExtendedLeaves = 0x0004; // highest extended leaf above 0x80000000
inline constexpr int TimeStampCounter = 0x0010;
inline constexpr int Mmx = 0x0020;
inline constexpr int ConditionalMove = 0x0040;
inline constexpr int Amd3DNow = 0x0080;
inline constexpr int Amd3DNowExt = 0x0100; // AMD only
inline constexpr int MmxExt = 0x0200;      // SSE, or AMD's MMX extensions
inline constexpr int Sse = 0x0400;
inline constexpr int AmdK6Family = 0x0800; // AMD signature 0x588..0x5FF
inline constexpr int Mtrr = 0x1000;
inline constexpr int SseAlso = 0x2000; // SSE again (older callers tested this bit)
inline constexpr int Sse2 = 0x4000;
// AVX2, usable: leaf 7 EBX bit 5, and the system saves the AVX registers
// (leaf 1 ECX bits 27 and 28, XCR0 bits 1 and 2).
inline constexpr int Avx2 = 0x8000;
} // namespace CpuFeature

// The CPUID answers that the feature word is made from. Registers of leaves the
// processor does not have are 0.
struct CpuidAnswers {
    bool cpuidRuns = false;
    uint32_t maxStandardLeaf = 0; // leaf 0 EAX
    char vendor[12] = {};         // leaf 0 EBX, EDX, ECX
    uint32_t signature = 0;       // leaf 1 EAX
    uint32_t standardEdx = 0;     // leaf 1 EDX
    uint32_t standardEcx = 0;     // leaf 1 ECX
    uint32_t structuredEbx = 0;   // leaf 7 sub-leaf 0 EBX
    uint64_t xcr0 = 0;            // XCR0 (read only when leaf 1 ECX has OSXSAVE)
    uint32_t maxExtendedLeaf = 0; // leaf 0x80000000 EAX
    uint32_t extendedEdx = 0;     // leaf 0x80000001 EDX
};

// Asks this processor (all zero on a processor without CPUID or a build for
// another architecture).
CpuidAnswers ReadCpuid();

// The feature word for the given answers.
int CpuFeatureWord(const CpuidAnswers& answers);

} // namespace dvr
