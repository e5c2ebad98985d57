// The simulator's own tools: its DES against published and OpenSSL-command
// vectors, and the event script of the recorder-sim program.

#include "tests/recorder_sim/EventScript.h"
#include "tests/recorder_sim/SimCodes.h"
#include "tests/recorder_sim/SimDes.h"

#include <gtest/gtest.h>

using namespace dvr::sim;

TEST(SimDes, MatchesPublishedAndOpensslVectors)
{
    struct Case {
        const char* name;
        DesBlock plain;
        std::string key;
        DesBlock cipher;
    };
    const Case cases[] = {
        // The classic FIPS 46 example: "Now is t" under 0123456789ABCDEF.
        {"FIPS example",
         {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74},
         std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8),
         {0x3F, 0xA4, 0x0E, 0x8A, 0x98, 0x4D, 0x48, 0x15}},
        // From `openssl enc -des-ecb -nopad` with the key text as hex.
        {"1234 under KORMEDAX",
         {'1', '2', '3', '4', 0, 0, 0, 0},
         "KORMEDAX",
         {0x30, 0x7b, 0xb9, 0x48, 0x32, 0x8f, 0xbc, 0xf4}},
        {"secret under KORMEDAX",
         {'s', 'e', 'c', 'r', 'e', 't', 0, 0},
         "KORMEDAX",
         {0xac, 0x93, 0x23, 0x77, 0xb5, 0x99, 0x5a, 0x13}},
    };
    // Each vector is run in both directions against fixed bytes, because a round trip alone would
    // also pass if both functions shared the same mistake.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desEncipher(c.plain, c.key), c.cipher);
        EXPECT_EQ(desDecipher(c.cipher, c.key), c.plain);
    }
}

TEST(SimDes, PasswordTexts)
{
    const std::string key(kDefaultCipherKey);
    // The brace list fills four bytes and leaves the other four zero, so a short password has to
    // be padded with zeros before it is enciphered.
    EXPECT_EQ(encipherPassword("1234", key), desEncipher({'1', '2', '3', '4'}, key));
    // An empty password is still enciphered, as a block of eight zero bytes.
    EXPECT_EQ(encipherPassword("", key), desEncipher({}, key));
    // Only the first eight characters count.
    EXPECT_EQ(encipherPassword("abcdefgh", key), encipherPassword("abcdefghXYZ", key));
    // Eight characters fill the block and leave no terminator, so the deciphered text has to end
    // at the block's edge, while "pw" ends at its first zero byte.
    EXPECT_EQ(decipherPassword(encipherPassword("abcdefgh", key), key), "abcdefgh");
    EXPECT_EQ(decipherPassword(encipherPassword("pw", key), key), "pw");
}

TEST(SimEventScript, ParsesTimedEvents)
{
    // The delays are out of order on purpose: events keep the order of the text and are not sorted
    // by time. Masks may be decimal or hexadecimal.
    const auto events = parseEventScript("2000:alarm:0x5,0:motion:2,15:alarm:0xFFFF");
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 3u);
    EXPECT_EQ((*events)[0].delay, std::chrono::milliseconds(2000));
    EXPECT_EQ((*events)[0].code, RSP_ALARM_EVENT);
    EXPECT_EQ((*events)[0].mask, 5u);
    EXPECT_EQ((*events)[1].code, RSP_MOTION_EVENT);
    EXPECT_EQ((*events)[1].mask, 2u);
    EXPECT_EQ((*events)[2].mask, 0xFFFFu);
}

TEST(SimEventScript, RejectsMalformedScripts)
{
    // The mask 0x1FFFFFFFF needs 33 bits and must be refused rather than cut down to 32. A
    // trailing or doubled comma leaves an empty event, which spoils the whole script.
    for (const char* text :
         {"", "alarm", "10:alarm", "10:fire:1", "x:alarm:1", "-5:alarm:1", "10:alarm:0x1FFFFFFFF",
          "10:alarm:1,", "10:alarm:1,,5:motion:2", "10:alarm:1:2"}) {
        EXPECT_FALSE(parseEventScript(text)) << text;
    }
}

TEST(SimCodes, SettingTableHasOneEntryPerCode)
{
    std::set<uint32_t> codes;
    for (const SettingSpec& spec : settingSpecs()) {
        EXPECT_TRUE(codes.insert(spec.code).second) << spec.name;
        EXPECT_TRUE(isSettingFamily(spec.code)) << spec.name;
        // This compares addresses, so the lookup must return the element of the same table that
        // settingSpecs() exposes, not a copy.
        EXPECT_EQ(findSettingSpec(spec.code), &spec);
    }
    EXPECT_EQ(findSettingSpec(0x03000002), nullptr);
    EXPECT_FALSE(isSettingFamily(0x04000001));
}
