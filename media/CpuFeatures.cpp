/*
 * Turns the processor's CPUID answers into one word of feature bits and keeps it for the life of
 * the process. ReadCpuid gathers raw registers, and CpuFeatureWord decodes them without touching
 * the hardware, so equal answers give equal words. GetCpuFeatures joins the two on its first call.
 * Leaves 1, 7 and 0x80000001 are queried after the reported maximum shows they exist; fields left
 * unread stay 0, which decodes as feature absent.
 */
#include "media/CpuFeatures.h"

#include <cstring>
#include <mutex>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define DVR_HAVE_CPUID 1
#endif

namespace dvr {

namespace {

bool bit(uint32_t value, int index)
{
    return ((value >> index) & 1u) != 0;
}

} // namespace

CpuidAnswers ReadCpuid()
{
    CpuidAnswers answers;
#ifdef DVR_HAVE_CPUID
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
#ifdef __i386__
    // Some old 32-bit processors have no CPUID at all; every x86-64 one has it.
    if (__get_cpuid_max(0, nullptr) == 0) {
        return answers;
    }
#endif
    __cpuid(0, eax, ebx, ecx, edx);
    answers.cpuidRuns = true;
    answers.maxStandardLeaf = eax;
    std::memcpy(answers.vendor, &ebx, 4);
    std::memcpy(answers.vendor + 4, &edx, 4);
    std::memcpy(answers.vendor + 8, &ecx, 4);
    if (answers.maxStandardLeaf == 0) {
        return answers;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    answers.signature = eax;
    answers.standardEdx = edx;
    answers.standardEcx = ecx;
    // Without this check XGETBV would raise an invalid-opcode fault where the system has not
    // enabled it.
    if (bit(ecx, 27)) {
        // OSXSAVE: XGETBV runs.
        uint32_t low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        answers.xcr0 = (static_cast<uint64_t>(high) << 32) | low;
    }
    if (answers.maxStandardLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        answers.structuredEbx = ebx;
    }
    __cpuid(0x80000000u, eax, ebx, ecx, edx);
    answers.maxExtendedLeaf = eax;
    if (answers.maxExtendedLeaf > 0x80000000u) {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        answers.extendedEdx = edx;
    }
#endif
    return answers;
}

int CpuFeatureWord(const CpuidAnswers& answers)
{
    if (!answers.cpuidRuns) {
        return 0;
    }
    int word = CpuFeature::CpuidRuns;
    if (answers.maxStandardLeaf == 0) {
        return word;
    }
    word |= CpuFeature::StandardLeaves;
    const uint32_t edx = answers.standardEdx;
    if (bit(edx, 4)) {
        word |= CpuFeature::TimeStampCounter;
    }
    if (bit(edx, 23)) {
        word |= CpuFeature::Mmx;
    }
    if (bit(edx, 15)) {
        word |= CpuFeature::ConditionalMove;
    }
    if (bit(edx, 12)) {
        word |= CpuFeature::Mtrr;
    }
    if (bit(edx, 25)) {
        word |= CpuFeature::MmxExt | CpuFeature::Sse | CpuFeature::SseAlso;
    }
    if (bit(edx, 26)) {
        word |= CpuFeature::Sse2;
    }
    // Both XCR0 bits must be set, hence the comparison with 0x6 rather than a non-zero test: a
    // value of 0x3 gives 0x2 and leaves AVX2 off.
    const bool osSavesAvx =
        bit(answers.standardEcx, 27) && bit(answers.standardEcx, 28) && (answers.xcr0 & 0x6) == 0x6;
    if (osSavesAvx && answers.maxStandardLeaf >= 7 && bit(answers.structuredEbx, 5)) {
        word |= CpuFeature::Avx2;
    }
    if (answers.maxExtendedLeaf <= 0x80000000u) {
        return word;
    }
    word |= CpuFeature::ExtendedLeaves;
    const uint32_t ext = answers.extendedEdx;
    if (bit(ext, 31)) {
        word |= CpuFeature::Amd3DNow;
    }
    // The vendor field has no terminating zero, so exactly 12 bytes are compared. The bits below
    // are set for this vendor alone.
    if (std::memcmp(answers.vendor, "AuthenticAMD", 12) != 0) {
        return word;
    }
    if (bit(ext, 30)) {
        word |= CpuFeature::Amd3DNowExt;
    }
    if ((word & CpuFeature::MmxExt) == 0 && bit(ext, 22)) {
        word |= CpuFeature::MmxExt;
    }
    // Keeps the low 12 bits (family, model, stepping): 0x58C lies in the range, while 0x100F42
    // becomes 0xF42 and does not.
    const uint32_t model = answers.signature & 0xFFFu;
    if (model >= 0x588 && model < 0x600) {
        word |= CpuFeature::AmdK6Family;
    }
    return word;
}

} // namespace dvr

int GetCpuFeatures()
{
    static std::once_flag once;
    static int word = 0;
    // Threads that arrive during the first call wait here until the word is stored, so none
    // returns the initial 0.
    std::call_once(once, [] { word = dvr::CpuFeatureWord(dvr::ReadCpuid()); });
    return word;
}
