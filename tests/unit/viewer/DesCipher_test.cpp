/*
 * Tests the DES code from whole blocks down to single bits, against published vectors and OpenSSL,
 * and then the password blocks built on top. DesCrypt() keeps the round keys of its last key, so a
 * call without a key depends on the call before it, and the test for that has to keep its order.
 * The helper openssl() works out expected blocks independently, and the password test reuses it
 * under the program's own key.
 */
#include "viewer/protocol/CipherKey.h"
#include "viewer/protocol/DesCipher.h"
#include "viewer/protocol/PasswordBlock.h"

#include <gtest/gtest.h>

// OpenSSL is the reference; its single-block DES call is marked deprecated in 3.0.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <random>
#include <string>
#include <vector>

namespace {

DesBlock fromHex(const char* hex)
{
    DesBlock b{};
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    return b;
}

DesBlock openssl(const DesBlock& key, const DesBlock& in, bool encipher)
{
    DES_cblock k;
    std::copy(key.begin(), key.end(), k);
    DES_key_schedule schedule;
    // The unchecked form skips the parity and weak-key tests, so random keys are taken as they
    // are.
    DES_set_key_unchecked(&k, &schedule);
    DES_cblock input;
    DES_cblock output;
    std::copy(in.begin(), in.end(), input);
    DES_ecb_encrypt(&input, &output, &schedule, encipher ? DES_ENCRYPT : DES_DECRYPT);
    DesBlock out;
    std::copy(output, output + 8, out.begin());
    return out;
}

TEST(DesCipher, PublishedVectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // Under the key 0101010101010101 enciphering twice leads back to the start: two of the rows
    // turn 8000000000000000 into 95F8A5E5DD31D900 and back.
    const Vector vectors[] = {
        // The worked example of the standard's tutorials and the FIPS 81 sample.
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        // Variable-plaintext and variable-key tests (NBS SP 500-20).
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
        // Permutation-operation and substitution-table tests.
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.key);
        const DesBlock key = fromHex(v.key);
        DesBlock out{};
        EXPECT_EQ(DesEncrypt(fromHex(v.plain), out, key), 0);
        EXPECT_EQ(out, fromHex(v.cipher));
        DesBlock back{};
        EXPECT_EQ(DesDecrypt(out, back, key), 0);
        EXPECT_EQ(back, fromHex(v.plain));
    }
}

TEST(DesCipher, AgreesWithOpenSslOnRandomKeysAndBlocks)
{
    // A fixed seed repeats the same keys and blocks on each run, so the index printed on failure
    // is enough to find them again.
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 1000; ++i) {
        DesBlock key;
        DesBlock block;
        for (auto& b : key)
            b = static_cast<uint8_t>(random());
        for (auto& b : block)
            b = static_cast<uint8_t>(random());
        DesBlock ours{};
        DesCrypt(ours, block, &key, 0);
        ASSERT_EQ(ours, openssl(key, block, true)) << i;
        // Any eight bytes can be deciphered, so the same random block serves for both directions;
        // the last argument is 0 to encipher and 1 to decipher.
        DesCrypt(ours, block, &key, 1);
        ASSERT_EQ(ours, openssl(key, block, false)) << i;
    }
}

TEST(DesCipher, KeptRoundKeysAndParityBits)
{
    const DesBlock key = fromHex("0123456789ABCDEF");
    const DesBlock plain = fromHex("4E6F772069732074");
    DesBlock first{};
    DesCrypt(first, plain, &key, 0);
    DesBlock again{};
    EXPECT_EQ(DesCrypt(again, plain, nullptr, 0), 0); // reuses the last key
    EXPECT_EQ(again, first);
    DesBlock back{};
    DesCrypt(back, first, nullptr, 1);
    EXPECT_EQ(back, plain);

    DesBlock flipped = key;
    // DES leaves the lowest bit of a key byte out of its round keys, so 0x22 in place of 0x23
    // gives the same cipher block.
    for (auto& b : flipped)
        b ^= 1; // parity bits only
    DesBlock other{};
    DesCrypt(other, plain, &flipped, 0);
    EXPECT_EQ(other, first);
}

TEST(DesCipher, BitOperations)
{
    // Bits count from the top of the first byte: bit 0 is 0x80 of bits[0], bit 15 is 0x01 of
    // bits[1].
    uint8_t bits[2] = {0x80, 0x01};
    EXPECT_TRUE(TestBit(bits, 0));
    EXPECT_FALSE(TestBit(bits, 1));
    EXPECT_TRUE(TestBit(bits, 15));
    SetBit(bits, 1, true);
    SetBit(bits, 15, false);
    EXPECT_EQ(bits[0], 0xC0);
    EXPECT_EQ(bits[1], 0x00);

    uint8_t halves[4] = {0x80, 0x00, 0x00, 0x1F}; // 28-bit field: bits 0 and 27; 28..31 outside
    RotateBitsLeft(halves, 28, 1);
    EXPECT_EQ(halves[0], 0x00);
    EXPECT_EQ(halves[3], 0x3F); // bit 26 from 27, bit 27 from 0; bits 28..31 untouched
    RotateBitsLeft(halves, 28, 2);
    EXPECT_EQ(halves[3], 0xCF); // now bits 24 and 25

    uint8_t a[1] = {0xF3};
    const uint8_t b[1] = {0x3F};
    // 111100 xor 001111 gives 110011, and the last two bits stay 11, which makes 0xCF; all eight
    // bits would give 0xCC. The output may be the same buffer as the input.
    XorBits(a, b, a, 6); // only the first six bits change
    EXPECT_EQ(a[0], 0xCF);

    uint8_t p[1] = {0x80}; // bit 1 set
    // Table entries count from 1: the last place takes bit 1, so 0x80 turns into 0x01.
    const uint8_t reverse[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    PermuteBits(p, reverse, 8);
    EXPECT_EQ(p[0], 0x01);
}

TEST(PasswordBlock, FormsUnderTheCipherKey)
{
    const DesBlock& key = dvr::cipherKey();
    auto reference = [&](const std::string& password) {
        DesBlock plain{};
        std::copy_n(password.begin(), std::min<std::size_t>(password.size(), 8), plain.begin());
        return openssl(key, plain, true);
    };

    const auto address = dvr::addressPasswordBlock("abc");
    const DesBlock expected = reference("abc");
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), address.begin()));
    EXPECT_TRUE(std::all_of(address.begin() + 8, address.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(dvr::decipherPassword(address), "abc");

    // Eight characters fill the block and leave no room for a zero, so the end of the text has to
    // come from the block length.
    const auto login = dvr::loginPasswordBlock("12345678");
    EXPECT_TRUE(std::all_of(login.begin() + 8, login.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(dvr::decipherPassword(login), "12345678");
    EXPECT_EQ(dvr::loginPasswordBlock("12345678tail"), login); // only 8 characters count

    EXPECT_EQ(dvr::encipherPassword(""), reference(""));
    EXPECT_EQ(dvr::encipherPassword(""), openssl(key, DesBlock{}, true));
    // Seven bytes are less than one block, and the result is then an empty text.
    EXPECT_EQ(dvr::decipherPassword(std::vector<uint8_t>(7, 1)), "");
}

} // namespace
