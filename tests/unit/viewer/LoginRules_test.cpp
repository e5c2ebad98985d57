/*
 * Tables of inputs and expected answers pin down how a login reads the recorder's replies: user
 * name, automatic logout time, model and firmware version. The text fields have a fixed size and
 * may lack a terminating NUL, so several cases fill a field completely. The last test depends on
 * order: one DvrInfo goes through five replies, and each step sees what the earlier ones stored in
 * it.
 */
#include "viewer/connection/LoginRules.h"
#include "viewer/protocol/WireRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::array<char, 16> id16(const std::string& text)
{
    std::array<char, 16> id{};
    for (std::size_t i = 0; i < text.size() && i < id.size(); ++i)
        id[i] = text[i];
    return id;
}

// Characters next to the range, '@' and '[', and bytes above 0x7F must stay as they are, whatever
// the locale. 0xC1 is 'A' with the high bit set and must not pass for it.
TEST(LoginRules, AdminCheckLowersAToZOnly)
{
    const std::pair<std::string, bool> cases[] = {
        {"admin", true},         {"ADMIN", true},   {"AdMiN", true},
        {"admin1", false},       {"admi", false},   {"", false},
        {"\xC1" "dmin", false},  {" admin", false},
    };
    for (const auto& [text, admin] : cases)
        EXPECT_EQ(dvr::isAdminUser(id16(text)), admin) << text;

    EXPECT_EQ(dvr::lowerUserId(id16("AbC[@]Z\xC9")), "abc[@]z\xC9");
    // A full field without a terminator is read to its end, not beyond.
    std::array<char, 16> full;
    full.fill('A');
    EXPECT_EQ(dvr::lowerUserId(full), std::string(16, 'a'));
}

// Codes 1 to 5 stand for 5, 10, 15, 30 and 60 minutes. Code 0 and the codes from 6 up give 0.
TEST(LoginRules, LogoutCodes)
{
    const std::pair<int, int32_t> cases[] = {{0, 0},       {1, 300000},  {2, 600000},
                                             {3, 900000},  {4, 1800000}, {5, 3600000},
                                             {6, 0},       {7, 0},       {255, 0}};
    for (const auto& [code, ms] : cases)
        EXPECT_EQ(dvr::logoutTimeMs(static_cast<uint8_t>(code)), ms) << code;
}

// Only the low byte decides: 0x116 ends in 0x16, which is 22, and gives 16 channels, while 0x1600
// ends in 0 and gives none.
TEST(LoginRules, ModelCodes)
{
    const std::pair<uint32_t, int> cases[] = {
        {4, 4},   {8, 8},     {129, 8},  {22, 16},         {1, 0},     {0, 0},
        {16, 0},  {0x116, 16}, {0xFF04, 4}, {0x81000081, 8}, {0x1600, 0}};
    for (const auto& [model, channels] : cases)
        EXPECT_EQ(dvr::channelCountForModel(model), channels) << model;
}

// Dots are skipped and the digits joined, up to the first other character, so "1.5.6b3" is 156.
// Larger numbers stop at INT32_MAX instead of wrapping.
TEST(LoginRules, FirmwareNumberFromVersionText)
{
    const std::pair<std::string, int32_t> cases[] = {
        {"1.5.6", 156},
        {"1.5.7", 157},
        {"2.10", 210},
        {"1.5.6b3", 156},
        {"v1.5", 0},
        {"", 0},
        {"...", 0},
        {"9.9.9.9.9.9.9.9.9.9.9.9", INT32_MAX},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
    };
    for (const auto& [text, number] : cases) {
        std::array<char, 32> field{};
        std::copy(text.begin(), text.end(), field.begin());
        EXPECT_EQ(dvr::firmwareNumber(field), number) << text;
    }
    std::array<char, 32> noNul;
    noNul.fill('1');
    EXPECT_EQ(dvr::firmwareNumber(noNul), INT32_MAX);
}

TEST(LoginRules, DvrInfoReplies)
{
    using Kind = dvr::DvrInfoOutcome::Kind;
    // The full reply is 36 bytes: a model word, low byte first, then 32 bytes of version text.
    std::vector<uint8_t> body(36, 0);
    body[0] = 129;
    const char version[] = "1.5.7";
    std::copy(version, version + 5, body.begin() + 4);

    DvrInfo info;
    dvr::DvrInfoOutcome out = dvr::applyDvrInfoReply(info, body);
    EXPECT_EQ(out.kind, Kind::Accepted);
    EXPECT_EQ(out.channelCount, 8);
    EXPECT_EQ(out.model, 129u);
    EXPECT_TRUE(out.hasVersion);
    EXPECT_EQ(out.version, 157);

    body[0] = 1;
    out = dvr::applyDvrInfoReply(info, body);
    EXPECT_EQ(out.kind, Kind::InvalidModel);
    EXPECT_EQ(out.channelCount, 0);

    // An older recorder: another length opens 16 channels whatever its model and
    // keeps the version as it was; what arrived is stored.
    std::vector<uint8_t> old(32, 0);
    old[0] = 4;
    old[4] = '9';
    out = dvr::applyDvrInfoReply(info, old);
    EXPECT_EQ(out.kind, Kind::OldRecorder);
    EXPECT_EQ(out.channelCount, 16);
    EXPECT_EQ(out.model, 4u);
    EXPECT_FALSE(out.hasVersion);
    EXPECT_EQ(dvr::fieldText(info.versionText), "9");

    // The stored model is replaced by the first four bytes of the longer body; the empty body
    // after it replaces nothing.
    out = dvr::applyDvrInfoReply(info, std::vector<uint8_t>(40, 0x16));
    EXPECT_EQ(out.kind, Kind::OldRecorder);
    EXPECT_EQ(out.model, 0x16161616u);

    out = dvr::applyDvrInfoReply(info, {});
    EXPECT_EQ(out.kind, Kind::OldRecorder);
    EXPECT_EQ(out.model, 0x16161616u); // the kept word
}

} // namespace
