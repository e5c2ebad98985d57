// The simulated recorder's answers on the control connection, checked byte for
// byte against what the protocol tables say the recorder sends.

#include "tests/recorder_sim/RecorderSim.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using namespace dvr::simtest;

namespace {

// Holds the one simulator a test talks to. startWith must run first, because sim() and port()
// dereference m_sim without checking it. Tests that need a differently configured recorder for
// each table row build local simulators instead and leave m_sim empty.
class SimControl : public ::testing::Test {
protected:
    void startWith(RecorderConfig config = {})
    {
        // The configuration is moved into the simulator, so later changes have to go through
        // sim(). The function returns void because ASSERT_TRUE leaves with a plain return.
        m_sim = std::make_unique<RecorderSim>(std::move(config));
        ASSERT_TRUE(m_sim->start());
    }
    RecorderSim& sim() { return *m_sim; }
    uint16_t port() const { return m_sim->controlPort(); }

    std::unique_ptr<RecorderSim> m_sim;
};

// Gives a user id or camera title as the fixed 16-byte field of the protocol, zero-filled at the
// end: "user" becomes four letters and twelve zeros. The text must not be longer than 16
// characters, since the copy is not bounded.
Bytes text16(const std::string& s)
{
    Bytes b(16, 0);
    std::copy(s.begin(), s.end(), b.begin());
    return b;
}

} // namespace

// Needs no simulator. The expected bytes are literals, so a mistake in frame() or putWord() cannot
// cancel itself out by appearing on both sides of the comparison.
TEST(SimFraming, ClientFramingMatchesHandWrittenBytes)
{
    // The test client's framing must itself be right before it checks anything.
    const Bytes getInfo = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x01, 0x00,
                           0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // Code 1 goes out low byte first as 01 00 00 00, followed by its complement FE FF FF FF and a
    // zero length, which makes 20 bytes without a body.
    EXPECT_EQ(frame(code::getDvrInfo), getInfo);
    // Two words make an 8-byte body, so this case also covers the length field (08 00 00 00) and
    // the order of the words: 2 comes before 7.
    Bytes presetBody = word(2);
    const Bytes preset = word(7);
    presetBody.insert(presetBody.end(), preset.begin(), preset.end());
    const Bytes presetGoto = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x10, 0x00,
                              0x00, 0x00, 0xEF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00,
                              0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    EXPECT_EQ(frame(code::presetGoto, presetBody), presetGoto);
}

TEST_F(SimControl, AdminLoginIsAcceptedWithTheGoldenReply)
{
    startWith();
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(frame(code::login, loginBody("admin", kPassword1234))));
    // The code 0x01000000 puts its 01 in the last of its four bytes, and the complement 0xFEFFFFFF
    // therefore ends in FE.
    const Bytes loginOk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x00, 0x00,
                           0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00};
    // Reads the raw 20 bytes instead of calling readMessage, which looks at the code and length
    // alone and would let a wrong sync or complement pass.
    EXPECT_EQ(client.read(20), loginOk);

    // The reply is already in, but the wait also hands back the logged request, so the same login
    // can be checked from the recorder's side.
    const auto login = sim().waitForCommand(code::login, 5s);
    ASSERT_TRUE(login);
    // Connections are numbered from 1 in the order they are made; later tests rely on this when
    // they name a connection.
    EXPECT_EQ(login->connection, 1);
    EXPECT_EQ(login->declaredLength, 48);
    EXPECT_EQ(login->body, loginBody("admin", kPassword1234));
    EXPECT_TRUE(login->syncOk);
    EXPECT_TRUE(login->complementOk);
    EXPECT_TRUE(sim().waitForLogins(1, 5s));
}

// Every row gets its own simulator, because the key and the accounts belong to the recorder's
// configuration. The cipher blocks are fixed constants, so the simulator's own cipher has to agree
// with values made outside it.
TEST_F(SimControl, LoginIsCheckedAgainstAccountsAndCipherKey)
{
    struct Case {
        const char* name;
        std::string user;
        Bytes block;
        std::string key;
        uint32_t expected;
    };
    // Each refused row differs from an accepted one in a single respect: the block, the user id or
    // the key. In the parity row each key character differs from the default in its lowest bit, as
    // K (0x4B) does from J (0x4A).
    const Case cases[] = {
        {"admin, right password", "admin", kPassword1234, "KORMEDAX", code::loginOk},
        {"sub-user, own password", "user", kPasswordSecret, "KORMEDAX", code::loginOk},
        {"wrong password", "admin", kPasswordSecret, "KORMEDAX", code::loginFailed},
        {"unknown user", "nobody", kPassword1234, "KORMEDAX", code::loginFailed},
        {"user id compared exactly", "Admin", kPassword1234, "KORMEDAX", code::loginFailed},
        {"other cipher key", "admin", kPassword1234KeyAbcdefgh, "ABCDEFGH", code::loginOk},
        {"block of the default key under another", "admin", kPassword1234, "ABCDEFGH",
         code::loginFailed},
        // The parity bit of each key byte plays no part in DES.
        {"key differing in parity bits only", "admin", kPassword1234, "JNSLDE@Y", code::loginOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderConfig config;
        config.cipherKey = c.key;
        // Replaces the whole account list, so the outcome does not depend on which accounts a
        // default configuration holds.
        config.accounts = {{"admin", "1234", {}}, {"user", "secret", {}}};
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        RawClient client(sim.controlPort());
        ASSERT_TRUE(client.send(frame(code::login, loginBody(c.user, c.block))));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, c.expected);
        // Acceptance and refusal are both bare headers; the code alone tells them apart.
        EXPECT_EQ(reply->length, 0);
    }
}

// A login body has 48 bytes. Cut to 40 it still holds the complete user id and cipher block, which
// end at byte 24, so the refusal can come from the length alone.
TEST_F(SimControl, ShortLoginBodyIsRefused)
{
    startWith();
    RawClient client(port());
    Bytes body = loginBody("admin", kPassword1234);
    body.resize(40);
    // frame() takes the length from the shortened body, so the header truthfully declares 40 bytes
    // and the simulator does not wait for more.
    ASSERT_TRUE(client.send(frame(code::login, body)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::loginFailed);
}

TEST_F(SimControl, RequestsBeforeLoginAreRecordedButNotAnswered)
{
    startWith();
    RawClient client(port());
    // Both requests would be answered after a login. Sending them ahead of it on the same
    // connection means that any answer to them would have to arrive before the login reply.
    ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
    ASSERT_TRUE(client.send(frame(code::getLog)));
    ASSERT_TRUE(client.send(frame(code::login, loginBody("admin", kPassword1234))));
    // The first bytes on the wire are the login answer: nothing came before it.
    const auto first = client.readMessage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, code::loginOk);
    // The log of connection 1 keeps arrival order and includes the two requests that got no
    // answer.
    EXPECT_EQ(sim().receivedCodes(1),
              (std::vector<uint32_t>{code::getDvrInfo, code::getLog, code::login}));
}

TEST_F(SimControl, UserRightsAndRecorderInformationOfTheLoginChain)
{
    RecorderConfig config;
    config.channels = 8;
    config.versionText = "1.5.6";
    // The guest is added to the default accounts. The four values before the mask become the first
    // four bytes of the reply, and the mask 0x0005 has bits 0 and 2 set, so channels 1 and 3 get a
    // 1 among the sixteen channel bytes.
    config.accounts.push_back(
        {"guest", "secret", dvr::sim::makeUserRights(false, true, false, 3, 0x0005)});
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login("guest", kPasswordSecret));

    ASSERT_TRUE(client.send(frame(code::getUserRights, text16("guest"))));
    const Bytes rights = {0x00, 0x01, 0x00, 0x03, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto rightsReply = client.readMessage();
    ASSERT_TRUE(rightsReply);
    EXPECT_EQ(rightsReply->code, code::userRights);
    // Checked as raw bytes: code 0x1100000B, complement 0xEEFFFFF4 and length 0x14, which is the 4
    // + 16 = 20 bytes of the body.
    EXPECT_EQ(rightsReply->header,
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x0B, 0x00,
                     0x00, 0x11, 0xF4, 0xFF, 0xFF, 0xEE, 0x14, 0x00, 0x00, 0x00}));
    EXPECT_EQ(rightsReply->body, rights);

    ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
    const auto info = client.readMessage();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->code, code::dvrInfo);
    // The body starts with the model word, which is 8 for this eight-channel recorder, then the
    // version text, zero-filled up to 36 bytes.
    Bytes expected = {0x08, 0x00, 0x00, 0x00, '1', '.', '5', '.', '6'};
    expected.resize(36, 0);
    EXPECT_EQ(info->body, expected);
}

// The administrator asks about a user id that has no account. The recorder still answers with a
// full 20-byte body, so a client gets no rights instead of waiting for a reply.
TEST_F(SimControl, RightsOfAnUnknownUserAreAllZero)
{
    startWith();
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getUserRights, text16("stranger"))));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, Bytes(20, 0));
}

TEST_F(SimControl, RecorderInformationForEachModelAndForm)
{
    struct Case {
        const char* name;
        int channels;
        std::optional<uint32_t> model;
        std::optional<size_t> cutTo;
        uint32_t expectedModel;
        size_t expectedLength;
    };
    // Without a set model the number follows the channel count: 4 gives 4, 8 gives 8, but 16 gives
    // 22. A set model wins over the count, as in the row where 8 channels report 129.
    const Case cases[] = {
        {"4 channels", 4, {}, {}, 4, 36},      {"8 channels", 8, {}, {}, 8, 36},
        {"16 channels", 16, {}, {}, 22, 36},   {"model 129", 8, 129u, {}, 129, 36},
        {"refused model 1", 4, 1u, {}, 1, 36}, {"older 32-byte form", 16, {}, 32u, 22, 32},
        {"40-byte form", 16, {}, 40u, 22, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderConfig config;
        config.channels = c.channels;
        config.model = c.model;
        // dvrInfo() builds the body from the channels and model, so both must be set before this
        // point. The resize then either cuts the body to 32 bytes or extends it to 40 with zeros.
        if (c.cutTo) {
            Bytes info = config.dvrInfo();
            info.resize(*c.cutTo, 0);
            config.dvrInfoBody = info;
        }
        RecorderSim sim(config);
        ASSERT_TRUE(sim.start());
        RawClient client(sim.controlPort());
        ASSERT_TRUE(client.login());
        ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, code::dvrInfo);
        ASSERT_EQ(reply->body.size(), c.expectedLength);
        EXPECT_EQ(wordAt(reply->body, 0), c.expectedModel);
        // Building the string from a pointer stops at the first zero byte, so the padding, whose
        // length differs between the forms, plays no part. The text is the default version.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->body.data() + 4)), "1.5.7");
    }
}

TEST_F(SimControl, CameraTitlesAnswerTheRequestAndGroupEndPair)
{
    RecorderConfig config;
    config.setCameraTitle(1, "Gate");
    config.setCameraTitle(16, "Back yard");
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getCameraIds)));
    ASSERT_TRUE(client.send(frame(code::groupEnd)));
    // The log request serves as a marker: its answer shows where the replies to the title request
    // end.
    ASSERT_TRUE(client.send(frame(code::getLog)));

    const auto titles = client.readMessage();
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->code, code::cfgCameraId);
    // Sixteen titles of 16 bytes each; the title of channel n starts at (n - 1) * 16, which puts
    // channel 16 at byte 240.
    ASSERT_EQ(titles->body.size(), 256u);
    EXPECT_EQ(Bytes(titles->body.begin(), titles->body.begin() + 16), text16("Gate"));
    // A channel whose title was not set reports its default name.
    EXPECT_EQ(Bytes(titles->body.begin() + 16, titles->body.begin() + 32), text16("CAMERA2"));
    EXPECT_EQ(Bytes(titles->body.begin() + 240, titles->body.end()), text16("Back yard"));
    // No group answer follows the titles: the next message answers CMD_GET_LOG.
    const auto next = client.readMessage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->code, code::logText);
}

TEST_F(SimControl, AllSettingsCarryTheTableSizesThenTheEnd)
{
    RecorderConfig config;
    config.setSetting(code::cfgLanguage, word(3));
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getAllSettings)));

    // Sizes from the settings table, written here independently of the simulator.
    const std::map<uint32_t, size_t> sizes = {
        {0x03000000, 4},  {0x03000001, 32},  {0x03000003, 4},   {0x03000004, 4},
        {0x03000005, 16}, {0x03000006, 16},  {0x03000007, 4},   {0x03000008, 4},
        {0x0300000E, 16}, {0x0300000F, 16},  {0x03000010, 16},  {0x03000011, 16},
        {0x03000018, 4},  {0x03000019, 256}, {0x0300001A, 16},  {0x13000000, 4},
        {0x13000002, 5},  {0x13000004, 4},   {0x13000007, 4},   {0x13000009, 4},
        {0x1300000A, 4},  {0x1300000B, 16},  {0x1300000C, 16},  {0x1300000D, 16},
        {0x1300000E, 16}, {0x1300000F, 16},  {0x13000010, 16},  {0x13000011, 16},
        {0x13000012, 16}, {0x13000013, 16},  {0x13000014, 16},  {0x13000015, 16},
        {0x13000016, 16}, {0x13000017, 16},  {0x13000018, 16},  {0x13000019, 1760},
        {0x1300001A, 4},  {0x1300001B, 168}, {0x1300001C, 744}, {0x1300001F, 4},
        {0x13000020, 4},  {0x13000021, 96},  {0x13000023, 160}, {0x13000024, 10},
        {0x13000025, 10}, {0x13000026, 10},  {0x13000027, 10},  {0x13000028, 10},
    };
    // Collected by code, so the order in which the recorder sends its settings is left open.
    std::map<uint32_t, Bytes> seen;
    // Runs until the end message. A missing end message cannot hang the test, because readMessage
    // gives nothing after the receive time-out and the assertion then leaves.
    for (;;) {
        const auto m = client.readMessage();
        ASSERT_TRUE(m);
        if (m->code == code::settingsEnd) {
            EXPECT_EQ(m->length, 0);
            break;
        }
        // emplace does not overwrite, and its second member is false when the code is already
        // there; this is how a setting sent twice is noticed.
        EXPECT_TRUE(seen.emplace(m->code, m->body).second) << "twice: " << std::hex << m->code;
    }
    // Equal counts together with the lookups below mean that no setting is missing and none is
    // extra. The sub-user password code, 0x13000022, is not in the table, so reporting it would
    // fail here.
    ASSERT_EQ(seen.size(), sizes.size());
    for (const auto& [c, size] : sizes) {
        // Must come before seen[c], which would insert an empty entry for a missing code and
        // report a wrong size instead of the absence.
        ASSERT_EQ(seen.count(c), 1u) << std::hex << c;
        EXPECT_EQ(seen[c].size(), size) << std::hex << c;
    }
    EXPECT_EQ(seen[code::cfgLanguage], word(3));
    // The version text goes without its terminator.
    EXPECT_EQ(seen[code::cfgVersionText], (Bytes{'1', '.', '5', '.', '7'}));
    // The administrator's password block: the cipher of "1234", then zeros.
    Bytes adminBlock = kPassword1234;
    adminBlock.resize(32, 0);
    EXPECT_EQ(seen[code::cfgAdminPassword], adminBlock);
}

// Settings sent one after another form a group that takes effect at the group end: either the
// whole group is applied or the answer names the refused code and nothing changes.
TEST_F(SimControl, SetGroupIsAppliedOrRefusedAsScripted)
{
    startWith();
    // Makes the simulator refuse this code even when the message itself is well formed.
    sim().setSettingFailure(code::cfgEventType);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    // Sends the settings, closes the group and returns the single answer to it. The checks inside
    // are EXPECT because ASSERT cannot be used in a function that returns a value; a missing
    // answer comes back as nullopt for the caller to assert on.
    const auto groupAnswer = [&](const std::vector<Bytes>& messages) {
        for (const Bytes& m : messages) {
            EXPECT_TRUE(client.send(m));
        }
        EXPECT_TRUE(client.send(frame(code::groupEnd)));
        return client.readMessage();
    };
    const Bytes language2 = frame(code::cfgLanguage, word(2));
    const Bytes eventType = frame(code::cfgEventType, Bytes(16, 1));

    // A group holding a refused code: RSP_GROUP_FAILED naming it, nothing applied.
    const auto failed = groupAnswer({language2, eventType});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->header, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x03, 0x00,
                                     0x00, 0x04, 0xFC, 0xFF, 0xFF, 0xFB, 0x04, 0x00, 0x00, 0x00}));
    // The refused code 0x13000010 as a word, low byte first.
    EXPECT_EQ(failed->body, (Bytes{0x10, 0x00, 0x00, 0x13}));
    // The language message was valid and came first in the group, yet the setting still has its
    // default of 0.
    EXPECT_EQ(*sim().config().setting(code::cfgLanguage), word(0));

    struct Case {
        const char* name;
        Bytes message;
        uint32_t refused; // 0 = applied
    };
    // The good value comes first on purpose: the refused rows after it must leave the language at
    // 2, which is checked after the loop. The others fail on a 3-byte body for a 4-byte setting, a
    // code that can be read but not set, and an unknown code.
    const Case cases[] = {
        {"good value", language2, 0},
        {"wrong body size", frame(code::cfgLanguage, Bytes(3, 0)), code::cfgLanguage},
        {"reported-only code", frame(code::cfgVideoFormat, word(0)), code::cfgVideoFormat},
        {"code outside the table", frame(0x03000002, word(0)), 0x03000002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = groupAnswer({c.message});
        ASSERT_TRUE(answer);
        if (c.refused == 0) {
            EXPECT_EQ(answer->code, code::groupApplied);
            EXPECT_EQ(answer->length, 0);
        } else {
            EXPECT_EQ(answer->code, code::groupFailed);
            EXPECT_EQ(answer->body, word(c.refused));
        }
    }
    // The applied value is what the recorder reports from now on.
    EXPECT_EQ(*sim().config().setting(code::cfgLanguage), word(2));
    // Lifts the scripted refusal. The same bytes that failed before are now accepted, so the
    // refusal came from the script and not from the message.
    sim().setSettingFailure(code::cfgEventType, false);
    const auto applied = groupAnswer({eventType});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->code, code::groupApplied);
}

TEST_F(SimControl, PasswordSettingsChangeTheAccounts)
{
    startWith();
    {
        // The inner block ends this client's life, and its destructor closes the connection,
        // before the logins with the new passwords are tried.
        RawClient client(port());
        ASSERT_TRUE(client.login());
        Bytes userPassword = text16("user");
        // The sub-user setting carries the user id in 16 bytes, the 8-byte cipher block and 8
        // zeros. The administrator's setting has no id and starts with the block; both are 32
        // bytes long.
        userPassword.insert(userPassword.end(), kPasswordSecret.begin(), kPasswordSecret.end());
        userPassword.resize(32, 0);
        Bytes adminPassword = kPasswordSecret;
        adminPassword.resize(32, 0);
        ASSERT_TRUE(client.send(frame(code::cfgUserPassword, userPassword)));
        ASSERT_TRUE(client.send(frame(code::cfgAdminPassword, adminPassword)));
        ASSERT_TRUE(client.send(frame(code::groupEnd)));
        const auto answer = client.readMessage();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, code::groupApplied);
    }
    // Each login attempt uses a fresh connection, so no attempt can profit from an earlier login.
    RawClient oldPassword(port());
    EXPECT_FALSE(oldPassword.login("admin", kPassword1234));
    RawClient admin(port());
    EXPECT_TRUE(admin.login("admin", kPasswordSecret));
    RawClient user(port());
    EXPECT_TRUE(user.login("user", kPasswordSecret));
}

TEST_F(SimControl, ConfiguredAdminPasswordIsReportedUnderTheKey)
{
    RecorderConfig config;
    // The password is configured as plain text, while the login and the reported setting use its
    // cipher block under the default key.
    config.setPassword("admin", "secret");
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login("admin", kPasswordSecret));
    ASSERT_TRUE(client.send(frame(code::getAllSettings)));
    Bytes expected = kPasswordSecret;
    expected.resize(32, 0);
    // Skips the other settings. Reaching the end message first is a failure, so the loop ends by
    // finding the password block, by that failure or by the read time-out.
    for (;;) {
        const auto m = client.readMessage();
        ASSERT_TRUE(m);
        ASSERT_NE(m->code, code::settingsEnd) << "no administrator password reported";
        if (m->code == code::cfgAdminPassword) {
            EXPECT_EQ(m->body, expected);
            break;
        }
    }
}

// The record is 32 bytes of version text, a 4-byte connection count and five rows of 16 channel
// bytes: 32 + 4 + 80 = 116. Each row gets one non-zero byte at a different place, so swapped rows
// or a shifted index would show.
TEST_F(SimControl, HealthReportIsThe116ByteRecord)
{
    RecorderConfig config;
    config.health.version = "V2.01";
    // A set count is reported as it stands, although a single client is connected here.
    config.health.networkConnections = 3;
    config.health.cameraStatus[0] = 1;
    config.health.diskRecording[0] = 2;
    config.health.cameraRecording[15] = 1;
    config.health.motion[4] = 1;
    config.health.alarmIn[7] = 1;
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getHealth)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::health);
    Bytes expected = {'V', '2', '.', '0', '1'};
    expected.resize(32, 0);
    expected.insert(expected.end(), {3, 0, 0, 0});
    Bytes rows(80, 0);
    rows[0] = 1;       // camera status, channel 1
    rows[16] = 2;      // disk recording, channel 1
    rows[32 + 15] = 1; // camera recording, channel 16
    rows[48 + 4] = 1;  // motion, channel 5
    rows[64 + 7] = 1;  // alarm input, channel 8
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(reply->body, expected);
}

// With no count configured, the recorder reports its open connections. The first client must stay
// in scope until the reply has been read, or the count would not be 2.
TEST_F(SimControl, HealthCountsOpenConnectionsByDefault)
{
    startWith();
    RawClient other(port());
    ASSERT_TRUE(other.login());
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getHealth)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->body.size(), 116u);
    // The count follows the 32-byte version text.
    EXPECT_EQ(wordAt(reply->body, 32), 2u);
}

TEST_F(SimControl, LogTextIsZeroTerminated)
{
    RecorderConfig config;
    config.logText = "line one\r\nline two";
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::getLog)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::logText);
    const std::string text = "line one\r\nline two";
    Bytes expected(text.begin(), text.end());
    // The terminator belongs to the body and is counted in its length: 18 characters of text give
    // 19 bytes.
    expected.push_back(0);
    EXPECT_EQ(reply->body, expected);
}

TEST_F(SimControl, ScriptedLogTextsAnswerInOrderThenTheDefaultText)
{
    RecorderConfig config;
    config.logText = "default";
    config.logTexts = {"first\r\nsecond\rthird\n", std::string("\xB0\xA1\x01\xFF", 4)};
    startWith(config);
    // Changes the configuration of the running simulator, so a test can add answers after the
    // start. The new text goes behind the two that are already waiting.
    sim().configure([](RecorderConfig& c) { c.logTexts.push_back("added later"); });
    RawClient client(port());
    ASSERT_TRUE(client.login());
    // Five requests for three scripted texts: each text is used once, and the default is then
    // given as often as it is asked for. Mixed line ends and bytes outside ASCII must come through
    // unchanged.
    for (const std::string& expected : {std::string("first\r\nsecond\rthird\n"),
                                       std::string("\xB0\xA1\x01\xFF", 4),
                                       std::string("added later"), std::string("default"),
                                       std::string("default")}) {
        ASSERT_TRUE(client.send(frame(code::getLog)));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, code::logText);
        Bytes body(expected.begin(), expected.end());
        body.push_back(0);
        EXPECT_EQ(reply->body, body);
    }
}

TEST_F(SimControl, FullFrameSettingsAndChannelMasksGoToTheTextLog)
{
    startWith();
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::viewFullFrame, word(0))));
    ASSERT_TRUE(client.send(frame(code::channelMask, word(0x0012))));
    ASSERT_TRUE(client.send(frame(code::viewFullFrame, {1, 0})));   // too short: not taken
    // The top bit is set to show that the mask is kept as a full unsigned 32-bit value.
    ASSERT_TRUE(client.send(frame(code::channelMask, word(0x80000001))));
    ASSERT_TRUE(client.send(frame(code::viewFullFrame, word(1))));
    // The last argument is the log index at which the search starts. Requests on one connection
    // are handled in order, so once this last line is there the earlier ones are too, and the log
    // can be compared as a whole.
    ASSERT_TRUE(sim().waitForTextLine("CMD_VIEW_FULL_FRAME 1", 5s, 2));
    EXPECT_EQ(sim().textLog(),
              (std::vector<std::string>{"CMD_VIEW_FULL_FRAME 0", "CMD_CHANNEL_MASK 0x00000012",
                                        "CMD_CHANNEL_MASK 0x80000001", "CMD_VIEW_FULL_FRAME 1"}));
    // The state holds the most recent values, while the text log keeps every accepted change.
    EXPECT_EQ(sim().channelMask(), 0x80000001u);
    EXPECT_TRUE(sim().fullFrame());
    // That line exists at index 0, but a search from index 1 must not find it; with a zero limit
    // the call returns at once.
    EXPECT_FALSE(sim().waitForTextLine("CMD_VIEW_FULL_FRAME 0", 0ms, 1));
}

TEST_F(SimControl, EventsReachOnlyLoggedInConnections)
{
    startWith();
    RawClient loggedIn(port());
    ASSERT_TRUE(loggedIn.login());
    RawClient notLoggedIn(port(), 1);
    // connect() can succeed before the simulator has taken up the connection. Without this wait
    // the events might go out before the second connection exists, and the test would prove
    // nothing.
    ASSERT_TRUE(sim().waitForConnections(2, 5s));

    // The result is the number of connections the event went to: one of the two open ones.
    EXPECT_EQ(sim().sendAlarm(0x5), 1);
    EXPECT_EQ(sim().sendMotion(0x100), 1);
    // Code 0x11000008 with a 4-byte body; the mask 0x5 stands for inputs 1 and 3.
    const Bytes alarm = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x08, 0x00, 0x00, 0x11,
                         0xF7, 0xFF, 0xFF, 0xEE, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(loggedIn.read(24), alarm);
    const auto motion = loggedIn.readMessage();
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->code, code::motionEvent);
    EXPECT_EQ(motion->body, word(0x100));

    // The connection without a login got nothing: after the recorder drops it,
    // end of stream is the first thing it reads.
    ASSERT_TRUE(sim().dropConnection(2));
    // closedByPeer is true only if no byte comes before the end of the stream, so an event sent
    // here by mistake would make it fail.
    EXPECT_TRUE(notLoggedIn.closedByPeer());
}

TEST_F(SimControl, CannedRepliesAnswerOtherRequests)
{
    RecorderConfig config;
    // Maps a request code to the list of messages sent in reply. The 23040-byte body also makes
    // the client put together an answer that may arrive in several pieces.
    config.cannedReplies[code::searchDay] = {{code::dayMap, Bytes(23040, 7)}};
    startWith(config);
    RawClient client(port());
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::searchDay, Bytes(12, 0))));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::dayMap);
    EXPECT_EQ(reply->body, Bytes(23040, 7));
}

TEST_F(SimControl, ReceivedLogKeepsHeaderChecksAndOddLengths)
{
    startWith();
    RawClient client(port());
    ASSERT_TRUE(client.login());
    // The login is already in the log, so the entries of this test are addressed relative to this
    // mark.
    const size_t mark = sim().receivedCount();

    Bytes badSync = frame(code::getLog);
    badSync[0] = 0x00;
    Bytes badComplement = frame(code::getLog);
    // Byte 12 is the first byte of the complement; flipping one bit there breaks the complement
    // check but leaves the code and the sync bytes intact.
    badComplement[12] ^= 0x01;
    ASSERT_TRUE(client.send(badSync));
    ASSERT_TRUE(client.send(badComplement));
    // A negative length carries no body; the next header follows at once.
    ASSERT_TRUE(client.send(frame(code::getHealth, {}, -5)));
    ASSERT_TRUE(client.send(frame(code::getUserRights, text16("admin"))));
    // This request was sent last, so once it is logged the three before it are logged as well, and
    // the list can be read without further waiting.
    ASSERT_TRUE(sim().waitForCommand(code::getUserRights, 5s, mark));

    const auto all = sim().received();
    ASSERT_EQ(all.size(), mark + 4);
    EXPECT_FALSE(all[mark].syncOk);
    EXPECT_TRUE(all[mark].complementOk);
    EXPECT_TRUE(all[mark + 1].syncOk);
    EXPECT_FALSE(all[mark + 1].complementOk);
    EXPECT_EQ(all[mark + 2].code, code::getHealth);
    EXPECT_EQ(all[mark + 2].declaredLength, -5);
    EXPECT_TRUE(all[mark + 2].body.empty());
    EXPECT_EQ(all[mark + 3].body, text16("admin"));
    EXPECT_LE(all[mark].time, all[mark + 3].time);
    // Requests with a damaged header still count under their code.
    EXPECT_EQ(sim().countOf(code::getLog), 2u);
    EXPECT_TRUE(sim().waitForCommandCount(code::getLog, 2, 1s));
    // The recorder answers every one of them (it dispatches by code alone).
    for (uint32_t expected : {code::logText, code::logText, code::health, code::userRights}) {
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->code, expected);
    }
    // A wait for something that never comes ends after its limit with nothing.
    EXPECT_FALSE(sim().waitForCommand(code::getAllSettings, 50ms));
}

TEST_F(SimControl, OversizeRequestClosesTheConnection)
{
    startWith();
    RawClient client(port());
    ASSERT_TRUE(client.login());
    // Declares a body of 0x7FFFFFFF bytes but sends none. The recorder must judge the header by
    // itself; waiting for the body would leave the client hanging until its time-out.
    ASSERT_TRUE(client.send(frame(code::getLog, {}, 0x7FFFFFFF)));
    // Also shows that no log text was sent before the connection was closed.
    EXPECT_TRUE(client.closedByPeer());
    const auto recorded = sim().waitForCommand(code::getLog, 5s);
    ASSERT_TRUE(recorded);
    // The refused request is still logged, with the length as declared, so a test can see why the
    // connection ended.
    EXPECT_EQ(recorded->declaredLength, 0x7FFFFFFF);
    EXPECT_TRUE(sim().waitForClosed(1, 5s));
}
