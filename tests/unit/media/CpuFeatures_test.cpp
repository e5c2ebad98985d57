/*
 * Checks how raw CPUID answers are condensed into one word of feature bits. CpuFeatureWord takes
 * the answers as data, so hand-filled records can stand for processors other than the one running
 * the tests. The last test, built for x86 alone, instead compares GetCpuFeatures on the real
 * processor with the compiler's own detection.
 */
#include "media/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace dvr;

// Fills the fields that the older feature bits depend on; the AVX2 inputs keep their defaults
// unless the caller sets them afterwards. The vendor must supply at least 12 characters, since
// exactly 12 are copied, without a terminator.
CpuidAnswers answers(const char* vendor, uint32_t maxStandard, uint32_t signature,
                     uint32_t standardEdx, uint32_t maxExtended, uint32_t extendedEdx)
{
    CpuidAnswers a;
    a.cpuidRuns = true;
    a.maxStandardLeaf = maxStandard;
    std::memcpy(a.vendor, vendor, 12);
    a.signature = signature;
    a.standardEdx = standardEdx;
    a.maxExtendedLeaf = maxExtended;
    a.extendedEdx = extendedEdx;
    return a;
}

// The unsigned 1 keeps bit(31) well defined; n must be 0 to 31.
constexpr uint32_t bit(int n)
{
    return 1u << n;
}

struct WordCase {
    const char* name;
    CpuidAnswers answers;
    int word;
};

TEST(CpuFeatures, WordFromCpuidAnswers)
{
    // Some cases set flags in leaves that the maximum leaf number says are absent, and those flags
    // must not reach the word. With leaf 0 only, the full pentium4Edx still gives 0x0001.
    const uint32_t pentium4Edx = bit(4) | bit(12) | bit(15) | bit(23) | bit(25) | bit(26);
    // Bit 31 counts for any vendor, bits 30 and 22 for AMD alone. That is why the misspelt vendor
    // still gets 0x0080 from this value but neither 0x0100 nor 0x0200.
    const uint32_t k6Ext = bit(31) | bit(30) | bit(22);
    const WordCase cases[] = {
        {"no CPUID", CpuidAnswers{}, 0},
        {"leaf 0 only", answers("GenuineIntel", 0, 0, pentium4Edx, 0x80000004, bit(31)), 0x0001},
        {"Intel, no extended leaves",
         answers("GenuineIntel", 2, 0x0F24, pentium4Edx, 0x80000000, bit(31)), 0x7673},
        {"Intel with extended leaves; AMD-only bits ignored",
         answers("GenuineIntel", 2, 0x0F24, pentium4Edx, 0x80000004, k6Ext), 0x76F7},
        {"AMD K6-2: 3DNow!, MMX extensions, K6 signature",
         answers("AuthenticAMD", 1, 0x058C, bit(4) | bit(23), 0x80000005, k6Ext), 0x0BB7},
        {"AMD signature 0x587 is below the K6 range",
         answers("AuthenticAMD", 1, 0x0587, 0, 0x80000005, 0), 0x0007},
        {"AMD signature 0x5FF is the top of the K6 range",
         answers("AuthenticAMD", 1, 0x35FF, 0, 0x80000005, 0), 0x0807},
        {"AMD signature 0x600 is above the K6 range",
         answers("AuthenticAMD", 1, 0x0600, 0, 0x80000005, 0), 0x0007},
        {"AMD with SSE: MMX-extension bit comes from SSE",
         answers("AuthenticAMD", 1, 0x0F4A, bit(25) | bit(26), 0x80000008, bit(30)), 0x6707},
        {"vendor compared on all 12 bytes",
         answers("AuthenticAMX", 1, 0x058C, 0, 0x80000005, k6Ext), 0x0087},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(CpuFeatureWord(c.answers), c.word) << c.name;
    }
}

TEST(CpuFeatures, Avx2NeedsTheProcessorAndTheSystemsRegisterSaving)
{
    // Bit 27 says the system has enabled XGETBV, without which xcr0 means nothing; bit 28 is AVX
    // itself. In xcr0, bits 1 and 2 stand for saved SSE and AVX state, so 0x7 passes and 0x3
    // fails.
    const uint32_t osxsaveAvx = bit(27) | bit(28);
    struct Avx2Case {
        const char* name;
        uint32_t maxStandard, ecx, ebx7;
        uint64_t xcr0;
        bool avx2;
    };
    // Each case after the first breaks a single condition, so a check that was dropped would show
    // up by name.
    const Avx2Case cases[] = {
        {"everything", 7, osxsaveAvx, bit(5), 0x7, true},
        {"no leaf 7", 6, osxsaveAvx, bit(5), 0x7, false},
        {"no AVX2 bit", 7, osxsaveAvx, bit(3) | bit(8), 0x7, false},
        {"system does not save AVX state", 7, osxsaveAvx, bit(5), 0x3, false},
        {"no OSXSAVE", 7, bit(28), bit(5), 0x7, false},
        {"no AVX", 7, bit(27), bit(5), 0x7, false},
    };
    for (const Avx2Case& c : cases) {
        CpuidAnswers a =
            answers("GenuineIntel", c.maxStandard, 0x306C3, bit(25) | bit(26), 0x80000000, 0);
        a.standardEcx = c.ecx;
        a.structuredEbx = c.ebx7;
        a.xcr0 = c.xcr0;
        // The base 0x6603 comes from the SSE and SSE2 flags and must survive when AVX2 is refused.
        EXPECT_EQ(CpuFeatureWord(a), 0x6603 | (c.avx2 ? CpuFeature::Avx2 : 0)) << c.name;
    }
}

#if defined(__i386__) || defined(__x86_64__)
TEST(CpuFeatures, AgreesWithCompilerBuiltinsOnThisProcessor)
{
    __builtin_cpu_init();
    const int word = GetCpuFeatures();
    EXPECT_NE(word & CpuFeature::CpuidRuns, 0);
    // Both sides are reduced to bool because the builtin promises a nonzero value, not a
    // particular one.
    EXPECT_EQ((word & CpuFeature::Sse2) != 0, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ((word & CpuFeature::Sse) != 0, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ((word & CpuFeature::Mmx) != 0, __builtin_cpu_supports("mmx") != 0);
    EXPECT_EQ((word & CpuFeature::ConditionalMove) != 0, __builtin_cpu_supports("cmov") != 0);
    EXPECT_EQ((word & CpuFeature::Avx2) != 0, __builtin_cpu_supports("avx2") != 0);
    // A repeated call must give the same word.
    EXPECT_EQ(GetCpuFeatures(), word);
}
#endif

} // namespace
