// The System, Display, Camera and HDD pages' models against groups built here
// from the protocol's own table: codes and body layouts written out by hand,
// password blocks from the simulator's DES (OpenSSL).

#include "tests/recorder_sim/SimDes.h"
#include "viewer/setup/core/CameraPageModel.h"
#include "viewer/setup/core/DisplayPageModel.h"
#include "viewer/setup/core/HddPageModel.h"
#include "viewer/setup/core/SystemPageModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace dvr::setup;

// code, body: one setting as the recorder expects it.
using Setting = std::pair<uint32_t, Bytes>;

// A code changed on the viewer's side no longer matches these numbers, and the group comparisons
// below fail.
constexpr uint32_t kLanguage = 0x03000000;
constexpr uint32_t kAdminPassword = 0x03000001;
constexpr uint32_t kTimeFormat = 0x03000003;
constexpr uint32_t kDateFormat = 0x03000004;
constexpr uint32_t kBrightness = 0x03000005;
constexpr uint32_t kContrast = 0x03000006;
constexpr uint32_t kSeqDwell = 0x03000007;
constexpr uint32_t kTimeDate = 0x03000008;
constexpr uint32_t kHddOverwrite = 0x03000018;
constexpr uint32_t kCameraId = 0x03000019;
constexpr uint32_t kPtzType = 0x0300001A;
constexpr uint32_t kSpotTime = 0x13000004;
constexpr uint32_t kPopupTime = 0x13000007;
constexpr uint32_t kUserPassword = 0x13000022;

// Lowest byte first. The cast to unsigned comes before the shifts so that a negative value gives
// its two's complement bytes: -4 becomes FC FF FF FF.
Bytes int32Bytes(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Enciphers under the simulator's default key, so an expected block equals the model's only while
// both sides use that same key. The result is copied into a vector because the bodies below grow
// it.
Bytes desBlock(const std::string& password)
{
    const auto block = dvr::sim::encipherPassword(password, dvr::sim::kDefaultCipherKey);
    return Bytes(block.begin(), block.end());
}

// An administrator's password body is the block first, then zero bytes up to 32; no user id goes
// with it.
Bytes adminBody(const std::string& password)
{
    Bytes body = desBlock(password);
    body.resize(32, 0);
    return body;
}

// The id fills bytes 0 to 15, cut to 16 characters and padded with zeros, and the password block
// starts at 16 whatever the id's length. Zeros then fill the body to 32 bytes. An id of 16
// characters or more leaves no NUL in front of the block.
Bytes userBody(const std::string& user, const std::string& password)
{
    Bytes body(16, 0);
    std::memcpy(body.data(), user.data(), std::min<size_t>(user.size(), 16));
    const Bytes block = desBlock(password);
    body.insert(body.end(), block.begin(), block.end());
    body.resize(32, 0);
    return body;
}

// Reduces each message to its code and body, so that one comparison covers the number of settings,
// their order and every body byte.
std::vector<Setting> asSettings(const std::vector<dvr::Message>& group)
{
    std::vector<Setting> out;
    for (const dvr::Message& m : group)
        out.emplace_back(static_cast<uint32_t>(m.code), m.body);
    return out;
}

// The field is cleared first, so nothing of a longer earlier text stays behind the new one. The
// copy is bounded only by the text itself: a caller must not pass more than 16 characters, and
// with exactly 16 the field has no NUL.
void setText(std::array<char, 16>& field, const char* text)
{
    field.fill(0);
    std::memcpy(field.data(), text, std::strlen(text));
}

// --- System ---

DvrSettings systemSettings()
{
    // Language, time format and date format get three different values, so a model that mixes up
    // two of them fails the comparisons.
    DvrSettings s;
    s.system.language = 3;
    s.system.videoFormat = 0;
    s.system.timeFormat = 1;
    s.system.dateFormat = 2;
    // The mirror holds the password enciphered, as a recorder reports it; the model has to
    // decipher it before "4321" can be shown.
    const Bytes block = desBlock("4321");
    std::copy(block.begin(), block.end(), s.system.adminPassword.begin());
    const char version[] = "abcde";
    // Only the five letters are copied, without their NUL. The text ends there because the rest of
    // the field is zero from construction.
    std::memcpy(s.system.versionText.data(), version, 5);
    return s;
}

TEST(SystemPageModel, AdministratorSeesAndSendsTheReportedPassword)
{
    const DvrSettings s = systemSettings();
    SystemPageModel model;
    // The two flags stand for an administrator's login and for a password block reported on this
    // connection. The login password is "1234" and the block holds "4321", so the next check tells
    // which of the two the page shows.
    model.Open(s, {true, "admin", "1234", true});
    EXPECT_EQ(model.choices().password, "4321");
    EXPECT_EQ(model.versionText(), "abcde");
    EXPECT_EQ(model.videoFormatText(), "NTSC");
    EXPECT_EQ(model.choices().language, 3);
    model.choices().timeFormat = 0;
    model.choices().dateFormat = 1;
    // The language was not touched and is sent all the same: an update carries the whole page, not
    // just the changes. The password goes back in a newly built block, and the two edited formats
    // replace the reported 1 and 2.
    const std::vector<Setting> expected{{kLanguage, int32Bytes(3)},
                                        {kAdminPassword, adminBody("4321")},
                                        {kTimeFormat, int32Bytes(0)},
                                        {kDateFormat, int32Bytes(1)}};
    EXPECT_EQ(asSettings(model.OnUpdate(s)), expected);
}

TEST(SystemPageModel, AdminPasswordOnlyWhenReportedOnThisConnectionOrTyped)
{
    const DvrSettings s = systemSettings();
    SystemPageModel model;
    model.Open(s, {true, "admin", "1234", false});
    // The mirror's block may be another recorder's: not shown, not sent.
    EXPECT_EQ(model.choices().password, "");
    // The password setting is left out altogether instead of being sent empty, which would
    // overwrite the recorder's. The group shrinks to three and the formats move up one place.
    EXPECT_EQ(asSettings(model.OnUpdate(s)),
              (std::vector<Setting>{{kLanguage, int32Bytes(3)},
                                    {kTimeFormat, int32Bytes(1)},
                                    {kDateFormat, int32Bytes(2)}}));
    // A password typed by the user goes; longer than 8 digits: the first 8.
    model.choices().password = "1234567890";
    // The typed mark is a field apart from the text, so the test sets both.
    model.choices().passwordTyped = true;
    const auto group = asSettings(model.OnUpdate(s));
    // Stops the test before group[1] is read if the password is still left out.
    ASSERT_EQ(group.size(), 4u);
    EXPECT_EQ(group[1], (Setting{kAdminPassword, adminBody("12345678")}));
}

// A sub-user's page takes the password from the login, not from the mirror's block, which holds
// "4321" here. It is sent although nothing was typed and the last flag is false. Its own code
// takes the administrator's place at index 1, so the group keeps four settings.
TEST(SystemPageModel, SubUserSendsTheirOwnPasswordWithTheUserId)
{
    const DvrSettings s = systemSettings();
    SystemPageModel model;
    model.Open(s, {false, "guest", "5678", false});
    EXPECT_EQ(model.choices().password, "5678");
    const auto group = asSettings(model.OnUpdate(s));
    ASSERT_EQ(group.size(), 4u);
    EXPECT_EQ(group[1], (Setting{kUserPassword, userBody("guest", "5678")}));
    // The id's 5 characters, then 11 zero bytes.
    EXPECT_EQ(Bytes(group[1].second.begin() + 5, group[1].second.begin() + 16), Bytes(11, 0));
}

// A value without a list entry opens as no selection, and an update then sends the mirror's value
// in its place. Opening the page and pressing Update therefore can't change a setting the viewer
// doesn't know. The -4 also checks that the sign survives the trip.
TEST(SystemPageModel, ValuesOutsideTheListsGoBackAsReported)
{
    DvrSettings s = systemSettings();
    s.system.language = 9;
    s.system.timeFormat = -4;
    s.system.dateFormat = 77;
    s.system.videoFormat = 5;
    // A version text filling its whole field, without a NUL.
    std::memset(s.system.versionText.data(), 'v', 32);
    SystemPageModel model;
    model.Open(s, {false, "guest", "5678", false});
    EXPECT_EQ(model.choices().language, kNoSelection);
    // The video format has no empty state: 0 read "NTSC" above, while the unlisted 5 reads "PAL".
    EXPECT_EQ(model.videoFormatText(), "PAL");
    EXPECT_EQ(model.versionText(), std::string(32, 'v'));
    const auto group = asSettings(model.OnUpdate(s));
    // Index 1 is passed over because it holds the sub-user's password.
    EXPECT_EQ(group[0], (Setting{kLanguage, int32Bytes(9)}));
    EXPECT_EQ(group[2], (Setting{kTimeFormat, int32Bytes(-4)}));
    EXPECT_EQ(group[3], (Setting{kDateFormat, int32Bytes(77)}));
}

// --- Display ---

DvrSettings displaySettings()
{
    DvrSettings s;
    // Brightness runs from 10 to 25 and contrast from 40 to 55. No two channels share a level and
    // the two ranges don't overlap, so a byte taken from the wrong channel or the wrong table
    // shows at once.
    for (int c = 0; c < 16; ++c) {
        s.display.brightness[c] = static_cast<uint8_t>(10 + c);
        s.display.contrast[c] = static_cast<uint8_t>(40 + c);
    }
    s.display.seqDwellTime = 7;
    s.display.spotTime = 9;
    s.display.timeDateOsd = 1;
    s.display.popupTime = 10;
    return s;
}

TEST(DisplayPageModel, ChannelSwitchKeepsEditsAndUpdateSendsTheGroupInOrder)
{
    DvrSettings s = displaySettings();
    DisplayPageModel model;
    // Opens on channel 2, whose brightness is 10 + 2 = 12.
    model.Open(s, 2);
    EXPECT_EQ(model.choices().brightness, 12);
    EXPECT_EQ(model.choices().popup, 8); // 10 seconds: entry "10"
    model.choices().brightness = 70;
    // Leaving channel 2 has to keep its 70 before channel 3's levels are loaded into the same
    // choices; otherwise the return below would show 12 again.
    model.OnSelectChannel(s, 3);
    EXPECT_EQ(model.choices().brightness, 13);
    model.OnSelectChannel(s, 2);
    EXPECT_EQ(model.choices().brightness, 70);

    model.choices().dwell = 30;
    model.choices().spot = 60;
    model.choices().timeDate = 0;
    model.choices().popup = 1; // "3"
    // Each level body has one byte per channel, for all 16 channels and not just the shown one.
    // Only the byte of channel 2 differs from what was reported.
    Bytes brightness(16), contrast(16);
    for (int c = 0; c < 16; ++c) {
        brightness[c] = static_cast<uint8_t>(10 + c);
        contrast[c] = static_cast<uint8_t>(40 + c);
    }
    brightness[2] = 70;
    // The spot time goes between the dwell time and the time/date switch, so the order doesn't
    // follow the numeric codes. Popup entry 1 is sent as its 3 seconds, not as the entry number.
    const std::vector<Setting> expected{
        {kBrightness, brightness},      {kContrast, contrast},
        {kSeqDwell, int32Bytes(30)},    {kSpotTime, int32Bytes(60)},
        {kTimeDate, int32Bytes(0)},     {kPopupTime, int32Bytes(3)}};
    EXPECT_EQ(asSettings(model.OnUpdate(s)), expected);
    // Brightness and contrast are kept; the four integers are not.
    EXPECT_EQ(s.display.brightness[2], 70);
    EXPECT_EQ(s.display.seqDwellTime, 7);
}

// The default changes both levels of channel 0 in the page's choices, and the mirror keeps 10
// until the update. Channel 1 must still send its 11 and 41.
TEST(DisplayPageModel, DefaultSetsFiftyOnTheShownChannelOnly)
{
    DvrSettings s = displaySettings();
    DisplayPageModel model;
    model.Open(s, 0);
    model.OnDefault();
    EXPECT_EQ(s.display.brightness[0], 10); // not stored yet
    const auto group = asSettings(model.OnUpdate(s));
    EXPECT_EQ(group[0].second[0], 50);
    EXPECT_EQ(group[1].second[0], 50);
    EXPECT_EQ(group[0].second[1], 11);
    EXPECT_EQ(group[1].second[1], 41);
}

// Entry 0 means no time, and entry n from 1 on means n + 2 seconds: entry 1 is 3 seconds and entry
// 58 is 60. Thus 1 and 2 seconds have no entry, nor has anything below 0 or above 60.
TEST(DisplayPageModel, PopupListCoding)
{
    struct Case {
        int32_t reported;
        int selection;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 1}, Case{4, 2}, Case{60, 58}, Case{2, kNoSelection},
                          Case{1, kNoSelection}, Case{61, kNoSelection}, Case{-1, kNoSelection}})
        EXPECT_EQ(popupSelection(c.reported), c.selection) << c.reported;
    EXPECT_EQ(popupTimeOf(0), 0);
    EXPECT_EQ(popupTimeOf(1), 3);
    EXPECT_EQ(popupTimeOf(58), 60);
}

// Dwell and spot times are brought into range, so 0 is sent as 1 and 500 is shown as 60. Popup and
// time/date values outside their lists are not adjusted but go back as 2 and 7. The opening text
// still reports the dwell of 0, although the choice behind it is already 1.
TEST(DisplayPageModel, ReportedZeroDwellShowsZeroSecAndSendsOne)
{
    DvrSettings s = displaySettings();
    s.display.seqDwellTime = 0;
    s.display.spotTime = 500;
    s.display.popupTime = 2;  // outside the list
    s.display.timeDateOsd = 7; // outside the list
    DisplayPageModel model;
    model.Open(s, 0);
    EXPECT_EQ(model.openingDwellText(), "0 SEC");
    EXPECT_EQ(model.choices().dwell, 1);
    EXPECT_EQ(model.choices().spot, 60);
    // The general text for zero is "None"; "0 SEC" comes only from the opening dwell text.
    EXPECT_EQ(secondsText(0), "None");
    EXPECT_EQ(secondsText(12), "12 SEC");
    EXPECT_EQ(levelText(70), "70 %");
    const auto group = asSettings(model.OnUpdate(s));
    EXPECT_EQ(group[2], (Setting{kSeqDwell, int32Bytes(1)}));
    EXPECT_EQ(group[4], (Setting{kTimeDate, int32Bytes(7)}));
    EXPECT_EQ(group[5], (Setting{kPopupTime, int32Bytes(2)}));
}

// --- Camera ---

TEST(CameraPageModel, TitlesAndProtocolsPerCamera)
{
    DvrSettings s;
    setText(s.camera.cameraId[0], "GATE");
    setText(s.camera.cameraId[1], "YARD");
    s.camera.ptzType[2] = 3;
    CameraPageModel model;
    model.Open(s, 0);
    EXPECT_EQ(model.choices().title, "GATE");
    model.choices().title = "FRONT DOOR"; // 10 characters
    // The edit has to be kept on leaving camera 0, since the title choice is reused for camera 1.
    model.OnSelectCamera(s, 1);
    EXPECT_EQ(model.choices().title, "YARD");
    model.OnSelectCamera(s, 0);
    EXPECT_EQ(model.choices().title, "FRONT DOOR");
    model.OnSelectCamera(s, 2);
    EXPECT_EQ(model.choices().ptz, 3);
    // The choice is an index into the protocol texts, and the same number is the byte sent.
    model.choices().ptz = 15; // "Panasonic"
    EXPECT_STREQ(kPtzProtocolTexts[15], "Panasonic");

    // Sixteen entries of 16 bytes each, so camera 1 starts at byte 16. The cameras without a title
    // must send zeros only.
    Bytes titles(256, 0);
    std::memcpy(titles.data(), "FRONT DOOR", 10);
    std::memcpy(titles.data() + 16, "YARD", 4);
    Bytes ptz(16, 0);
    ptz[2] = 15;
    const std::vector<Setting> expected{{kCameraId, titles}, {kPtzType, ptz}};
    EXPECT_EQ(asSettings(model.OnUpdate(s)), expected);
}

// Titles the user does not change go back with exactly the bytes reported:
// Latin-1 bytes above 0x7F, titles longer than the typing limit, a full field
// without a NUL, and bytes after a title's NUL; across camera switches and
// Update. An edited title fills its entry with zero bytes after it.
TEST(CameraPageModel, UntouchedTitlesGoBackByteForByte)
{
    struct Case {
        const char* what;
        Bytes entry;
    };
    // Pads with zeros to the 16 bytes of an entry, so a case lists only the bytes that matter to
    // it.
    const auto entryOf = [](std::initializer_list<uint8_t> bytes) {
        Bytes entry(bytes);
        entry.resize(16, 0);
        return entry;
    };
    const std::vector<Case> cases{
        {"Latin-1 bytes", entryOf({0x43, 0x61, 0x66, 0xE9, 0x80, 0xFF, 0xA0})},
        {"15 characters", entryOf({'L', 'O', 'B', 'B', 'Y', '-', 'E', 'N', 'T', 'R', 'A', 'N',
                                   'C', 'E', '1'})},
        {"a full field", Bytes(16, 'x')},
        {"bytes after the NUL", entryOf({'G', 'A', 'T', 'E', 0, 0x7E, 0x01, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0x55})},
        {"empty", Bytes(16, 0)},
    };
    DvrSettings s;
    Bytes titles;
    // The five cases repeat over the 16 cameras: camera 0, 5, 10 and 15 hold the Latin-1 title,
    // and camera 3 the one with bytes after its NUL. The expected body is gathered in the same
    // pass.
    for (size_t c = 0; c < 16; ++c) {
        const Bytes& entry = cases[c % cases.size()].entry;
        std::memcpy(s.camera.cameraId[c].data(), entry.data(), 16);
        titles.insert(titles.end(), entry.begin(), entry.end());
    }
    CameraPageModel model;
    model.Open(s, 1);
    EXPECT_EQ(model.choices().title, "LOBBY-ENTRANCE1"); // whole, not cut to the limit
    model.OnSelectCamera(s, 0);
    EXPECT_EQ(model.choices().title, "Caf\xE9\x80\xFF\xA0");
    // With cameras 1 and 0 already shown, this loop makes every camera pass through the title
    // choice once, so a switch that rewrites an entry from its text is caught.
    for (int camera = 2; camera < 16; ++camera)
        model.OnSelectCamera(s, camera);
    model.OnSelectCamera(s, 3);
    // The shown title ends at the NUL. The 0x7E, 0x01 and 0x55 behind it never reach the choice,
    // so the update can only get them from the reported entry.
    EXPECT_EQ(model.choices().title, "GATE");
    const auto group = asSettings(model.OnUpdate(s));
    // Compared camera by camera first, so that a failure names its case; the whole body is
    // compared afterwards.
    for (size_t c = 0; c < 16; ++c)
        EXPECT_EQ(Bytes(group[0].second.begin() + 16 * static_cast<long>(c),
                        group[0].second.begin() + 16 * static_cast<long>(c + 1)),
                  cases[c % cases.size()].entry)
            << cases[c % cases.size()].what << ", camera " << c + 1;
    EXPECT_EQ(group[0].second, titles);

    // Edits: a shortened long title and a title of the user's own.
    model.OnSelectCamera(s, 1);
    model.choices().title = "LOBBY-ENTRANCE"; // one character deleted
    model.OnSelectCamera(s, 3);
    // Camera 3's entry had bytes after its NUL. Once the title is edited they must go: bytes 48 to
    // 63 are "GATE2" and eleven zeros.
    model.choices().title = "GATE2";
    const auto edited = asSettings(model.OnUpdate(s));
    EXPECT_EQ(Bytes(edited[0].second.begin() + 16, edited[0].second.begin() + 32),
              entryOf({'L', 'O', 'B', 'B', 'Y', '-', 'E', 'N', 'T', 'R', 'A', 'N', 'C', 'E'}));
    EXPECT_EQ(Bytes(edited[0].second.begin() + 48, edited[0].second.begin() + 64),
              entryOf({'G', 'A', 'T', 'E', '2'}));
}

// An unlisted protocol number keeps its own byte in the 16-byte body: camera 4 shows no selection,
// yet byte 4 still goes back as 40.
TEST(CameraPageModel, ProtocolsOutsideTheListGoBackAsReported)
{
    DvrSettings s;
    s.camera.ptzType[4] = 40; // outside the list
    CameraPageModel model;
    model.Open(s, 4);
    EXPECT_EQ(model.choices().ptz, kNoSelection);
    const auto group = asSettings(model.OnUpdate(s));
    EXPECT_EQ(group[1].second[4], 40);
}

// --- HDD ---

TEST(HddPageModel, SizesAndOverwrite)
{
    DvrSettings s;
    s.hdd.totalGb = 12.5f;
    s.hdd.freeGb = 1863.02f;
    s.hdd.overwrite = 0;
    HddPageModel model;
    model.Open(s);
    // Sizes have two decimals and are padded to at least six characters: 12.5 gets a leading
    // space, while 1863.02 is already seven wide.
    EXPECT_EQ(model.totalText(), " 12.50 GBytes");
    EXPECT_EQ(model.freeText(), "1863.02 GBytes");
    model.overwrite() = 1;
    const dvr::Message message = model.OnUpdate(s);
    EXPECT_EQ(static_cast<uint32_t>(message.code), kHddOverwrite);
    EXPECT_EQ(message.body, int32Bytes(1));
    // The new choice goes into the message only; the mirror keeps the reported 0.
    EXPECT_EQ(s.hdd.overwrite, 0);

    // The page has to be opened again to pick up the 9. Without a selection the update sends the
    // mirror's value, so 9 goes back unchanged.
    s.hdd.overwrite = 9;
    model.Open(s);
    EXPECT_EQ(model.overwrite(), kNoSelection);
    EXPECT_EQ(model.OnUpdate(s).body, int32Bytes(9));
}

} // namespace
