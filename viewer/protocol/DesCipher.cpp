/*
 * Implements DES on single 8-byte blocks with plain bit operations. A key is first expanded by
 * buildRoundKeys() into sixteen 48-bit round keys; cryptBlock() then runs sixteen rounds over the
 * two halves of the block, using the keys in reverse order to decipher. The bit helpers at the end
 * do the work for both steps and count bits from 0, while the tables count from 1. The latest
 * round keys are kept in one process-wide table under a mutex, so DesCrypt() can be called without
 * a key once a key has been given.
 */
#include "viewer/protocol/DesCipher.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>

namespace {

// Tables of the Data Encryption Standard, bits numbered from 1 (MSB of byte 0).
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the initial permutation: there, output bit 1 comes from bit 58, and here, output
// bit 58 comes from bit 1.
constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Turns 32 bits into 48 in groups of six. Neighbouring groups share two bits: the first group ends
// in 4, 5 and the second begins with them.
constexpr uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kRoundPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits. Positions 8, 16 and so on up to 64 do not occur, so the lowest bit
// of each key byte has no effect on the result.
constexpr uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so after the last round both 28-bit halves are back where they started.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes, row-major: row from the outer two bits, column from the inner four.
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

using RoundKeys = std::array<std::array<uint8_t, 6>, 16>;

// The lock guards both other fields. The keys mean something only once built is true.
struct KeyTable {
    std::mutex lock;
    RoundKeys keys{};
    bool built = false;
};

KeyTable& keyTable()
{
    // A function-local static is created on first use, and the language makes that creation
    // thread-safe.
    static KeyTable table;
    return table;
}

RoundKeys buildRoundKeys(const DesBlock& key)
{
    // PermuteBits() works in place, so the key is copied first and the caller's block stays
    // unchanged.
    uint8_t pc1[8];
    std::memcpy(pc1, key.data(), 8);
    PermuteBits(pc1, kPermutedChoice1, 56);
    uint8_t c[4] = {};
    uint8_t d[4] = {};
    for (int i = 0; i < 28; ++i) {
        SetBit(c, i, TestBit(pc1, i));
        SetBit(d, i, TestBit(pc1, 28 + i));
    }
    RoundKeys keys{};
    for (int round = 0; round < 16; ++round) {
        // The halves rotate separately and keep their position from round to round, so these steps
        // must run in order from round 0.
        RotateBitsLeft(c, 28, kShifts[round]);
        RotateBitsLeft(d, 28, kShifts[round]);
        uint8_t cd[8] = {};
        for (int i = 0; i < 28; ++i) {
            SetBit(cd, i, TestBit(c, i));
            SetBit(cd, 28 + i, TestBit(d, i));
        }
        // Only the first 48 bits are rewritten; the last two bytes of cd are leftovers, which is
        // why 6 bytes are copied below.
        PermuteBits(cd, kPermutedChoice2, 48);
        std::memcpy(keys[round].data(), cd, 6);
    }
    return keys;
}

// The round function: expand the right half, mix in the round key, reduce through
// the S-boxes, permute.
void roundFunction(const uint8_t (&right)[4], const std::array<uint8_t, 6>& roundKey,
                   uint8_t (&out)[4])
{
    // The buffer is larger than the 4 bytes put in, because the expansion writes 6 bytes back into
    // it.
    uint8_t e[8] = {};
    std::memcpy(e, right, 4);
    PermuteBits(e, kExpansion, 48);
    XorBits(std::span<const uint8_t>(e, 6), roundKey, std::span<uint8_t>(e, 6), 48);
    uint8_t s[4] = {};
    for (int box = 0; box < 8; ++box) {
        const int b = box * 6;
        // The outer two of the six bits give the row and the inner four the column. For 011011 in
        // the first box, row is 1 and column is 13, so entry 29 is read, which is 5.
        const int row = (TestBit(e, b) ? 2 : 0) | (TestBit(e, b + 5) ? 1 : 0);
        int column = 0;
        for (int i = 1; i <= 4; ++i)
            column = (column << 1) | (TestBit(e, b + i) ? 1 : 0);
        const uint8_t v = kSBoxes[box][row * 16 + column];
        // Writes the four bits highest first, so 5 becomes 0101 in the box's own half-byte of s.
        for (int i = 0; i < 4; ++i)
            SetBit(s, box * 4 + i, ((v >> (3 - i)) & 1) != 0);
    }
    PermuteBits(s, kRoundPermutation, 32);
    std::memcpy(out, s, 4);
}

// Works on a local copy and writes out only at the end, so in and out may be the same block.
void cryptBlock(DesBlock& out, const DesBlock& in, const RoundKeys& keys, bool decipher)
{
    uint8_t block[8];
    std::memcpy(block, in.data(), 8);
    PermuteBits(block, kInitialPermutation, 64);
    uint8_t left[4];
    uint8_t right[4];
    std::memcpy(left, block, 4);
    std::memcpy(right, block + 4, 4);
    for (int round = 0; round < 16; ++round) {
        // Reversing the key order is the sole difference between deciphering and enciphering.
        const auto& key = keys[decipher ? 15 - round : round];
        uint8_t f[4];
        roundFunction(right, key, f);
        XorBits(left, f, left, 32);
        std::swap(left, right);
    }
    // After the last round the halves are joined right half first.
    std::memcpy(block, right, 4);
    // Together with the copy above, this undoes the swap made by the last round. Without it,
    // running the rounds with reversed keys would not restore the input.
    std::memcpy(block + 4, left, 4);
    PermuteBits(block, kFinalPermutation, 64);
    std::memcpy(out.data(), block, 8);
}

} // namespace

// Bit 0 is the highest bit of byte 0; bit 10 is therefore in byte 1 under mask 0x20.
bool TestBit(std::span<const uint8_t> bits, int n)
{
    assert(n >= 0 && static_cast<std::size_t>(n / 8) < bits.size());
    return ((bits[n / 8] >> (7 - n % 8)) & 1) != 0;
}

void SetBit(std::span<uint8_t> bits, int n, bool value)
{
    assert(n >= 0 && static_cast<std::size_t>(n / 8) < bits.size());
    const auto mask = static_cast<uint8_t>(1u << (7 - n % 8));
    if (value)
        bits[n / 8] |= mask;
    else
        bits[n / 8] &= static_cast<uint8_t>(~mask);
}

void XorBits(std::span<const uint8_t> a, std::span<const uint8_t> b, std::span<uint8_t> out, int n)
{
    for (int i = 0; i < n; ++i)
        SetBit(out, i, TestBit(a, i) != TestBit(b, i));
}

// Rotates only the first length bits and leaves later ones alone. With length 28 and count 1, bit
// 27 receives the old bit 0. The source is a copy, since bits written early are needed again at
// the end.
void RotateBitsLeft(std::span<uint8_t> bits, int length, int count)
{
    assert(length > 0 && length <= 64);
    uint8_t copy[8] = {};
    std::memcpy(copy, bits.data(), std::min<std::size_t>(bits.size(), sizeof copy));
    for (int i = 0; i < length; ++i)
        SetBit(bits, i, TestBit(copy, (i + count) % length));
}

// Replaces the first n bits by the input bits that the table names; bits from n on keep their old
// value. The buffer must have room for n output bits, even when fewer went in.
void PermuteBits(std::span<uint8_t> bits, std::span<const uint8_t> table, int n)
{
    assert(bits.size() <= 8 && static_cast<std::size_t>(n) <= table.size());
    uint8_t input[8] = {};
    std::memcpy(input, bits.data(), std::min<std::size_t>(bits.size(), sizeof input));
    // Limiting the span to the real buffer size lets the assertion in TestBit() catch a table
    // entry that points past the input.
    const std::span<const uint8_t> from(input, bits.size());
    for (int i = 0; i < n; ++i)
        SetBit(bits, i, TestBit(from, table[i] - 1));
}

// With a key, replaces the stored round keys and uses them; with a null key, reuses those of the
// latest call that gave one, from whichever thread. A non-zero decipher selects deciphering.
int DesCrypt(DesBlock& out, const DesBlock& in, const DesBlock* key, int decipher)
{
    KeyTable& table = keyTable();
    // Held until the block is finished, so another thread cannot replace the round keys halfway
    // through.
    const std::lock_guard guard(table.lock);
    if (key) {
        table.keys = buildRoundKeys(*key);
        table.built = true;
    }
    // No key has ever been given: the output is zeroed and -1 returned, so callers must check the
    // result before using the block.
    if (!table.built) {
        out.fill(0);
        return -1;
    }
    cryptBlock(out, in, table.keys, decipher != 0);
    return 0;
}

// Passes its key on every call, so it does not depend on earlier calls, but it also changes the
// key that a later DesCrypt() with a null key will use.
int DesEncrypt(const DesBlock& in, DesBlock& out, const DesBlock& key)
{
    return DesCrypt(out, in, &key, 0);
}

int DesDecrypt(const DesBlock& in, DesBlock& out, const DesBlock& key)
{
    return DesCrypt(out, in, &key, 1);
}
