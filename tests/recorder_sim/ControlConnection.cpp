/*
 * Plays the recorder's side of one control connection: a receiver thread reads a message, logs it
 * and answers from a copy of the configuration and the connection's script. Settings gather in
 * m_group until CMD_GROUP_END, when onGroupEnd takes or refuses them together. Replies and events
 * pass through sendLocked, where a scripted fault may spoil them; sendRaw goes round the faults.
 * Lasting changes are made through SimState's edit, not on the copy. The owner calls start once;
 * stop, also run by the destructor, ends the thread.
 */
#include "tests/recorder_sim/ControlConnection.h"

#include "tests/recorder_sim/SimCodes.h"
#include "tests/recorder_sim/SimDes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace dvr::sim {

namespace {


void pause(int64_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A body shorter than kUserIdSize is taken as far as it goes, so the span stays inside it.
std::string_view userIdOf(const Bytes& body)
{
    return fieldText(std::span(body.data(), std::min(body.size(), kUserIdSize)));
}

// A body that ends before the whole block gives all zeros, never a partly filled block.
DesBlock blockAt(const Bytes& body, size_t offset)
{
    DesBlock block{};
    if (body.size() >= offset + block.size()) {
        std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(offset), block.size(),
                    block.begin());
    }
    return block;
}

// Why the recorder refuses one setting of a group; false when it takes it.
// The settings in the order of the report: as listed, or shuffled by the
// seed and the number of the request.
std::vector<SimMessage> reportOrder(const RecorderConfig& config, int request)
{
    std::vector<SimMessage> settings = config.settings;
    if (config.shuffleSeed) {
        // Seed 7 starts the generator with 7, 8, 9 for the first three requests: the order can
        // differ between requests, yet a test that is run again gets the same series.
        std::mt19937 random(*config.shuffleSeed + static_cast<uint32_t>(request));
        std::shuffle(settings.begin(), settings.end(), random);
    }
    return settings;
}

// True means refused. Unknown codes and settings that only the recorder may send are refused
// before `spec` is used; then come the codes a test has listed as failing, and last the length, if
// the configuration asks for that check.
bool refuses(const SimMessage& setting, const RecorderConfig& config)
{
    const SettingSpec* spec = findSettingSpec(setting.code);
    if (!spec || spec->direction == SettingDirection::Recorder) {
        return true;
    }
    if (config.failingSettings.count(setting.code) != 0) {
        return true;
    }
    return config.rejectWrongSetLength && setting.body.size() != spec->size;
}

// A user password changes only the account and is not stored as a setting; an unknown user id
// changes nothing. The admin password does both: it updates the account and is then kept like any
// other setting.
void apply(const SimMessage& setting, RecorderConfig& config)
{
    if (setting.code == CFG_USER_PASSWORD) {
        if (Account* account = config.findAccount(userIdOf(setting.body))) {
            account->password =
                decipherPassword(blockAt(setting.body, kUserIdSize), config.cipherKey);
        }
        return;
    }
    if (setting.code == CFG_ADMIN_PASSWORD) {
        if (Account* admin = config.findAccount("admin")) {
            admin->password = decipherPassword(blockAt(setting.body, 0), config.cipherKey);
        }
    }
    config.setSetting(setting.code, setting.body);
}

} // namespace

// m_faultUses has one counter per scripted fault, at the same index. It is sized from m_script,
// because the parameter has been moved from by then; this relies on m_script being declared before
// m_faultUses.
ControlConnection::ControlConnection(int number, Fd socket, SimState& state,
                                     ConnectionScript script, std::function<void()> onFinished)
    : m_number(number), m_socket(std::move(socket)), m_state(state), m_script(std::move(script)),
      m_onFinished(std::move(onFinished)), m_faultUses(m_script.faults.size(), 0)
{
    prepareAcceptedSocket(m_socket.get());
}

ControlConnection::~ControlConnection()
{
    stop();
}

void ControlConnection::start()
{
    // Logged before the thread exists, so the opening always precedes the messages and the closing
    // that the thread logs.
    m_state.log().connectionOpened(m_number);
    m_thread = std::thread([this] { run(); });
}

// The flag alone would not wake a thread blocked in a receive; the shutdown makes that receive
// return. Must not be called from the receiver thread, and so not from onFinished, since the
// thread would join itself.
void ControlConnection::stop()
{
    m_stop = true;
    drop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// Shuts down both directions but leaves the descriptor open, as the receiver may still be using
// it. Takes no lock: sendLocked calls it with m_sendMutex held, and stop must get through while a
// send is blocked.
void ControlConnection::drop()
{
    ::shutdown(m_socket.get(), SHUT_RDWR);
}

bool ControlConnection::send(uint32_t code, std::span<const uint8_t> body)
{
    std::lock_guard lock(m_sendMutex);
    return sendLocked(code, body);
}

bool ControlConnection::sendRaw(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(m_sendMutex);
    return sendAll(m_socket.get(), bytes);
}

void ControlConnection::run()
{
    while (!m_stop) {
        // One copy serves both reading and answering a message, so an edit made meanwhile cannot
        // change the rules halfway through.
        const RecorderConfig config = m_state.config();
        ReceivedMessage message;
        const ReadResult result = readMessage(message, config);
        if (result == ReadResult::Closed) {
            break;
        }
        m_state.log().record(message);
        // The message is on record with its header but without a body. The connection has to end
        // here, since the unread body would be taken for the next header.
        if (result == ReadResult::TooLong) {
            break;
        }
        ++m_received;
        // With 3, the third message is still recorded but gets no answer; 0 turns this off.
        if (m_script.dropAfterReceived > 0 && m_received >= m_script.dropAfterReceived) {
            break;
        }
        if (!handle(message, config)) {
            break;
        }
    }
    drop();
    m_loggedIn = false;
    m_state.log().connectionClosed(m_number);
    // Set before the callback, so an owner that looks at finished() from there already sees true.
    m_finished = true;
    if (m_onFinished) {
        m_onFinished();
    }
}

ControlConnection::ReadResult ControlConnection::readMessage(ReceivedMessage& message,
                                                             const RecorderConfig& config)
{
    std::array<uint8_t, kHeaderSize> header{};
    if (!recvExact(m_socket.get(), header.data(), header.size())) {
        return ReadResult::Closed;
    }
    const ParsedHeader parsed = parseHeader(header);
    message.connection = m_number;
    message.code = parsed.code;
    message.declaredLength = parsed.bodyLength;
    // A wrong sync or complement is only noted for the test; the message is still handled.
    message.syncOk = parsed.syncOk;
    message.complementOk = parsed.complementOk;
    message.time = MessageLog::Clock::now();
    // Zero and negative lengths both count as a message without a body. Past this point the length
    // is positive, so the casts to size_t keep its value.
    if (parsed.bodyLength <= 0) {
        return ReadResult::Message;
    }
    if (static_cast<size_t>(parsed.bodyLength) > config.maxRequestBody) {
        return ReadResult::TooLong;
    }
    message.body.resize(static_cast<size_t>(parsed.bodyLength));
    if (!recvExact(m_socket.get(), message.body.data(), message.body.size())) {
        return ReadResult::Closed;
    }
    return ReadResult::Message;
}

// False ends the connection, true keeps it open, also when a request is passed over without an
// answer.
bool ControlConnection::handle(const ReceivedMessage& message, const RecorderConfig& config)
{
    const uint32_t code = message.code;
    if (m_script.silent || m_script.ignoredRequests.count(code) != 0) {
        return true;
    }
    if (code == CMD_LOGIN) {
        return onLogin(message.body, config);
    }
    // Login is handled above this line; anything else sent before it is ignored and the client is
    // left waiting. Settings come after the check, so they cannot gather in m_group before a
    // required login.
    if (config.requireLogin && !m_loggedIn) {
        return true;
    }
    // Nothing is checked or answered yet; the verdict comes for the whole group at CMD_GROUP_END.
    if (isSettingFamily(code)) {
        m_group.push_back({code, message.body});
        return true;
    }
    switch (code) {
    case CMD_GET_USER_RIGHTS: {
        const Account* account = config.findAccount(userIdOf(message.body));
        // An unknown user gets a reply of the usual size filled with zeros, not silence.
        const Bytes rights = account ? account->rights : Bytes(kUserRightsSize, 0);
        return send(RSP_USER_RIGHTS, rights);
    }
    case CMD_GET_DVR_INFO:
        return send(RSP_DVR_INFO, config.dvrInfo());
    case CMD_GET_ALL_SETTINGS:
        for (const SimMessage& setting : reportOrder(config, m_settingsRequests++)) {
            if (!send(setting.code, setting.body)) {
                return false;
            }
        }
        return send(RSP_SETTINGS_END);
    case CMD_GET_CAMERA_IDS:
        // The titles are sent when the next CMD_GROUP_END arrives.
        m_cameraIdsRequested = true;
        return true;
    case CMD_GROUP_END:
        return onGroupEnd(config);
    case CMD_GET_HEALTH: {
        // A negative configured count means the real number of open connections, taken from the
        // log.
        const int32_t connections = config.health.networkConnections >= 0
                                        ? config.health.networkConnections
                                        : m_state.log().openNow();
        return send(RSP_HEALTH, config.healthBody ? *config.healthBody
                                                  : encodeHealth(config.health, connections));
    }
    case CMD_CHANNEL_MASK:
        if (message.body.size() >= 4) {
            const uint32_t mask = readU32(message.body.data());
            m_state.setChannelMask(mask);
            char line[40];
            std::snprintf(line, sizeof line, "CMD_CHANNEL_MASK 0x%08X", mask);
            m_state.log().note(line);
        }
        return true;
    case CMD_AUDIO_ON:
        if (message.body.size() >= 4 && m_state.audio())
            m_state.audio()->audioOn(static_cast<int32_t>(readU32(message.body.data())));
        return true;
    case CMD_AUDIO_OFF:
        if (m_state.audio())
            m_state.audio()->audioOff();
        return true;
    case CMD_VIEW_FULL_FRAME:
        if (message.body.size() >= 4) {
            const uint32_t value = readU32(message.body.data());
            m_state.setFullFrame(value != 0);
            m_state.log().note("CMD_VIEW_FULL_FRAME " + std::to_string(value));
        }
        return true;
    case CMD_SEARCH_DAY:
    case CMD_PLAYBACK_START:
    case CMD_DOWNLOAD_END:
    case CMD_PLAYBACK_STOP:
        // Canned replies take precedence over the search rules: the break leads to the lookup
        // after the switch. Codes that return from their own case never get there.
        if (config.cannedReplies.count(code) == 0)
            return onSearch(message, config);
        break;
    case CMD_GET_LOG: {
        std::string log = config.logText;
        // Queued texts are taken from the live configuration, because removing one from the copy
        // would hand out the same text again. With the queue empty, logText is the answer.
        m_state.edit([&](RecorderConfig& live) {
            if (!live.logTexts.empty()) {
                log = std::move(live.logTexts.front());
                live.logTexts.erase(live.logTexts.begin());
            }
        });
        Bytes text(log.begin(), log.end());
        // The text ends with a zero byte, so an empty log still has a body of one byte.
        text.push_back(0);
        return send(RSP_LOG_TEXT, text);
    }
    default:
        break;
    }
    const auto canned = config.cannedReplies.find(code);
    if (canned != config.cannedReplies.end()) {
        for (const SimMessage& reply : canned->second) {
            if (!send(reply.code, reply.body)) {
                return false;
            }
        }
    }
    return true;
}

bool ControlConnection::onLogin(const Bytes& body, const RecorderConfig& config)
{
    // The script decides before any credentials are looked at. Refuse and ConnectionFull leave the
    // connection open, so the client may try again on it.
    switch (m_script.login) {
    case LoginAnswer::Drop:
        return false;
    case LoginAnswer::Silent:
        return true;
    case LoginAnswer::Refuse:
        return send(RSP_LOGIN_FAILED);
    case LoginAnswer::ConnectionFull:
        return send(RSP_CONNECTION_FULL);
    case LoginAnswer::Normal:
        break;
    }
    const Account* account =
        body.size() >= kLoginBodySize ? config.findAccount(userIdOf(body)) : nullptr;
    // The stored password is enciphered and compared with the client's block. A short body, an
    // unknown user and a wrong password all get the same answer.
    if (!account ||
        blockAt(body, kUserIdSize) != encipherPassword(account->password, config.cipherKey)) {
        return send(RSP_LOGIN_FAILED);
    }
    // With a limit of 2, a third connection is told the recorder is full. A connection already
    // logged in may log in again, as it would otherwise be counted against itself.
    if (config.maxLoggedIn > 0 && !m_loggedIn &&
        m_state.log().loggedInNow() >= config.maxLoggedIn) {
        return send(RSP_CONNECTION_FULL);
    }
    // Marked logged in before the answer goes out, under the send lock: an event
    // sent from another thread then follows the answer and never precedes it, and
    // a client that has read the answer can count on the login being known.
    m_hiddenChannels.clear();
    // Channel 1 is byte 4 of the rights and channel 16 is byte 19; a value other than 0 hides the
    // channel. Channels beyond the end of a shorter array stay visible.
    if (account->userId != "admin")
        for (int channel = 1; channel <= 16; ++channel)
            if (static_cast<size_t>(4 + channel) <= account->rights.size() &&
                account->rights[static_cast<size_t>(3 + channel)] != 0)
                m_hiddenChannels.insert(channel);
    std::lock_guard lock(m_sendMutex);
    m_loggedIn = true;
    // A new viewer session streams every channel in full frames until it says otherwise.
    m_state.setChannelMask(0xFFFFFFFFu);
    m_state.setFullFrame(true);
    m_state.log().loginAccepted(m_number);
    // sendLocked and not send, which would lock the mutex already held here.
    return sendLocked(RSP_LOGIN_OK, {});
}

bool ControlConnection::onSearch(const ReceivedMessage& message, const RecorderConfig& config)
{
    const Bytes& body = message.body;
    // True from firmware number 157 on. Playback start and download end both pass it on, so their
    // times are read in the same way.
    const bool utc = config.firmwareNumber() > 156;
    switch (message.code) {
    case CMD_SEARCH_DAY: {
        // Three values of four bytes: at 0, 4 and 8. A shorter request is left unanswered.
        if (body.size() < 12)
            return true;
        const SimDate date{static_cast<int>(readU32(body.data())),
                           static_cast<int>(readU32(body.data() + 4)),
                           static_cast<int>(readU32(body.data() + 8))};
        const auto day = config.search.calendar.find(date);
        // A day that is not in the calendar is answered with a map of zeros.
        Bytes map = day != config.search.calendar.end() ? day->second : Bytes(kDayMapSize, 0);
        return send(RSP_DAY_MAP, map);
    }
    case CMD_PLAYBACK_START: {
        // The times start 4 bytes into the body and take 24 bytes, hence 28; CMD_DOWNLOAD_END has
        // them at the front and needs only 24.
        if (config.search.refusePlaybackStart || body.size() < 28)
            return send(RSP_PLAYBACK_START_FAILED);
        // The channels that take part: open now and visible to the user.
        std::set<int> open;
        // The set is worked out once, at the start request, from the stream connections open at
        // that moment.
        for (int channel = 1; channel <= 16; ++channel)
            if (m_state.streamLog().openConnections(channel) > 0 &&
                m_hiddenChannels.count(channel) == 0)
                open.insert(channel);
        m_state.playback().start(m_number, requestedSeconds(body.data() + 4, utc), open);
        return true;
    }
    case CMD_DOWNLOAD_END:
        if (body.size() >= 24)
            m_state.playback().setEnd(requestedSeconds(body.data(), utc));
        return true;
    case CMD_PLAYBACK_STOP:
        m_state.playback().stop();
        return true;
    default:
        return true;
    }
}

bool ControlConnection::onGroupEnd(const RecorderConfig& config)
{
    // Emptied before any return below, so the settings of one group cannot slip into the next.
    const std::vector<SimMessage> group = std::move(m_group);
    m_group.clear();
    // The titles go out ahead of the group's own answer. If no settings were sent, the group end
    // only served this request and gets no further reply.
    if (m_cameraIdsRequested) {
        m_cameraIdsRequested = false;
        const Bytes* titles = config.setting(CFG_CAMERA_ID);
        if (!send(CFG_CAMERA_ID, titles ? *titles : Bytes(kChannelSlots * kCameraTitleSize, 0))) {
            return false;
        }
        if (group.empty()) {
            return true;
        }
    }
    // A scripted answer first, else the rules.
    std::optional<GroupAnswer> answer;
    // Each scripted answer is used once. It is taken from the live configuration, so groups on
    // other connections draw from the same queue.
    m_state.edit([&](RecorderConfig& live) {
        if (!live.groupAnswers.empty()) {
            answer = live.groupAnswers.front();
            live.groupAnswers.erase(live.groupAnswers.begin());
        }
    });
    if (!answer) {
        answer = GroupAnswer{};
        // The first refused setting in order of arrival decides: if the second and third of a
        // group are both refused, the reply names the second. None of the group is applied then,
        // not even the first.
        const auto refused = std::find_if(group.begin(), group.end(),
                                          [&](const SimMessage& s) { return refuses(s, config); });
        if (refused != group.end())
            answer = GroupAnswer{GroupAnswer::Kind::Failed, refused->code};
    }
    AnsweredGroup logged{m_number, {}, *answer};
    for (const SimMessage& setting : group)
        logged.settings.push_back(setting.code);
    // Logged before the reply, so a test that has seen the answer finds the group in the log. A
    // silent outcome is logged too.
    m_state.log().groupAnswered(std::move(logged));
    switch (answer->kind) {
    case GroupAnswer::Kind::Silent:
        return true;
    case GroupAnswer::Kind::Failed: {
        Bytes code;
        appendU32(code, answer->code);
        return send(RSP_GROUP_FAILED, code);
    }
    case GroupAnswer::Kind::Applied:
        break;
    }
    // Applied before the answer goes out: a client that has read it and asks for the settings
    // finds the new values.
    m_state.edit([&](RecorderConfig& live) {
        for (const SimMessage& setting : group) {
            apply(setting, live);
        }
    });
    return send(RSP_GROUP_APPLIED);
}

// Needs m_sendMutex, which guards the counters. The first fault in script order with uses left
// wins, and times 0 never runs out: given times 1 and then times 0 for one code, the first reply
// gets the former and later ones the latter.
const ReplyFault* ControlConnection::takeFault(uint32_t code)
{
    for (size_t i = 0; i < m_script.faults.size(); ++i) {
        const ReplyFault& fault = m_script.faults[i];
        if (fault.code == code && (fault.times == 0 || m_faultUses[i] < fault.times)) {
            ++m_faultUses[i];
            return &fault;
        }
    }
    return nullptr;
}

// The caller holds m_sendMutex. It stays held through the pauses of a fault, so other messages
// wait and cannot land between the pieces.
bool ControlConnection::sendLocked(uint32_t code, std::span<const uint8_t> body)
{
    const int fd = m_socket.get();
    const ReplyFault* fault = takeFault(code);
    if (!fault) {
        return sendAll(fd, encodeMessage(code, body));
    }
    const auto length = static_cast<int32_t>(body.size());
    const int64_t value = fault->value;
    auto header = encodeHeader(code, length);
    switch (fault->kind) {
    // The value is added to the true length: a body of 4 bytes with value 3 is declared as 7, and
    // 4 are sent.
    case FaultKind::BadLength:
        header = encodeHeader(code, static_cast<int32_t>(length + value));
        return sendAll(fd, header) && sendAll(fd, body);
    // Sent as 1 byte, 7 bytes, then the rest with the body, with 50 ms between pieces unless the
    // value says otherwise. This tests a client that expects a header in one read.
    case FaultKind::SplitHeader: {
        const int64_t gap = value > 0 ? value : 50;
        const std::span<const uint8_t> bytes(header);
        if (!sendAll(fd, bytes.subspan(0, 1))) {
            return false;
        }
        pause(gap);
        if (!sendAll(fd, bytes.subspan(1, 7))) {
            return false;
        }
        pause(gap);
        return sendAll(fd, bytes.subspan(8)) && sendAll(fd, body);
    }
    // The body is left out as well, so the next message still starts where the client expects it.
    case FaultKind::ZeroLength:
        return sendAll(fd, encodeHeader(code, 0));
    case FaultKind::NegativeLength:
        return sendAll(fd, encodeHeader(code, value < 0 ? static_cast<int32_t>(value) : -1));
    // The extra message is complete, with a 10-byte body; a client that skips it by its length
    // finds the real reply next.
    case FaultKind::UnknownCodeBefore: {
        const Bytes junk{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        return sendAll(fd, encodeMessage(kUnknownCode, junk)) &&
               sendAll(fd, encodeMessage(code, body));
    }
    // Only the declared length is large; the body sent is the ordinary one.
    case FaultKind::OversizeLength:
        header = encodeHeader(code, value > 0 ? static_cast<int32_t>(value) : 0x7FFFFFFF);
        return sendAll(fd, header) && sendAll(fd, body);
    case FaultKind::OversizeBody: {
        Bytes big(body.begin(), body.end());
        // Here the bytes are really sent, padded with zeros to 4 MiB by default and declared
        // correctly. A body already longer than the value is not cut.
        big.resize(std::max(big.size(), static_cast<size_t>(value > 0 ? value : 4 << 20)), 0);
        return sendAll(fd, encodeMessage(code, big));
    }
    case FaultKind::BadSync:
        std::fill(header.begin(), header.begin() + 8, uint8_t{0});
        return sendAll(fd, header) && sendAll(fd, body);
    case FaultKind::BadComplement:
        // Puts the plain code where its complement belongs; no number equals its own bitwise
        // complement, so this is wrong for every code.
        writeU32(header.data() + 12, code);
        return sendAll(fd, header) && sendAll(fd, body);
    case FaultKind::DropBefore:
        drop();
        return false;
    case FaultKind::DropMidBody:
        // A body of 10 bytes is cut after 5. An empty body has no middle, so the header itself is
        // cut in half.
        if (body.empty()) {
            sendAll(fd, std::span<const uint8_t>(header).subspan(0, header.size() / 2));
        } else {
            sendAll(fd, header) && sendAll(fd, body.subspan(0, body.size() / 2));
        }
        drop();
        return false;
    case FaultKind::Delay:
        pause(value);
        return sendAll(fd, encodeMessage(code, body));
    }
    return false;
}

} // namespace dvr::sim
