#include "viewer/search/core/RemoteSearchSession.h"

#include "media/CMPEG4FileIdx.h"
#include "media/RecordedFrameHeader.h"
#include "platform/net/NameLookup.h"
#include "platform/net/TcpSocket.h"
#include "viewer/connection/DispatchRules.h"
#include "viewer/connection/EventLog.h"
#include "viewer/connection/LoginRules.h"
#include "viewer/live/FrameInterval.h"
#include "viewer/live/LiveCaption.h"
#include "viewer/live/StreamBlock.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/CommandCode.h"
#include "viewer/protocol/DvrInfo.h"
#include "viewer/protocol/LoginRequest.h"
#include "viewer/protocol/MessageDecoder.h"
#include "viewer/protocol/UserRights.h"
#include "viewer/search/core/DownloadNames.h"
#include "viewer/search/core/DownloadWriter.h"
#include "viewer/search/core/IncomingBlock.h"
#include "viewer/search/core/PlaybackChannel.h"
#include "viewer/search/core/SearchTexts.h"

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>

namespace dvr {

namespace {

constexpr int kControlPortOffset = 17;
// The first frame header of a block stands behind its VolPrefix.
constexpr size_t kFirstHeaderOffset = 30;

void nameStreamThread(int channel)
{
    char name[16];
    std::snprintf(name, sizeof name, "search-ch%02d", channel);
    pthread_setname_np(pthread_self(), name);
}

// Receives a block of `length` bytes; its buffer grows with what arrives.
bool receiveBlock(net::TcpSocket& stream, size_t length, std::vector<uint8_t>& bytes)
{
    IncomingBlock block(length);
    while (!block.complete()) {
        size_t received = 0;
        if (stream.receiveSome(block.nextPiece(), received) != net::NetResult::ok || received == 0)
            return false;
        block.received(received);
    }
    bytes = block.take();
    return true;
}

} // namespace

// Who touches what:
// - UI thread: login copy (m_login, set in Login before any thread of the
//   login runs), the receiver and stream thread objects (started on the
//   receiver thread, joined by the UI thread after the sockets are shut down).
// - m_slotMutex guards the socket slots; a socket is freed only after every
//   thread that may use it has been joined (Disconnect).
// - Flags shared by the threads are atomics.
struct RemoteSearchSession::Impl {
    explicit Impl(RemoteSearchSetup setup);
    ~Impl();

    // --- the login, its threads and sockets ---
    SearchLoginResult login(const SearchLogin& login, SearchDate date);
    void disconnect();
    // Stops, shuts down and joins the login's threads, then closes its sockets.
    void teardown();
    void stopThreads();
    net::TcpSocket* socket(int slot) const; // 0: control, 1..16 streams
    bool sendControl(const Message& message);
    bool sendToken(int channel);
    // The block in hand on `channel` is done with: it no longer counts as
    // asked for, and the next one is asked for as `next` says. One decision
    // at a time (m_tokenMutex), so that the single view's requests and the
    // end reply never make a second request go out. False when a request
    // was due and could not be sent.
    enum class NextBlock { None, IfRequested, UnlessEnded };
    bool finishBlock(int channel, NextBlock next);
    void controlReceiver();
    // The control connection ended without Disconnect or a refused login.
    void controlLost();
    void dispatch(const Message& message);
    void onDvrInfo(std::span<const uint8_t> body);
    void openChannels();
    void writeEventLine(EventKind kind, std::span<const uint8_t> body);
    void streamThread(int channel);
    void playbackBranch(int channel, std::vector<uint8_t> block, const RecordedFrameHeader& first,
                        bool& firstBlock);
    void downloadBranch(int channel, std::span<const uint8_t> block,
                        const RecordedFrameHeader& first);
    void logLine(const std::string& text);
    // The download is over: `reachedEnd` when the recorder said so; the
    // channels that did not get to the end are named once.
    // False when no download was on.
    bool endDownload(bool reachedEnd);
    bool streamClosed(int channel) const; // its stream's close is the next thing to read
    // Blocks arriving from now on are played, not written.
    void clearDownloadMark();
    bool afterEnd();
    bool waitStopped(std::chrono::milliseconds duration); // true when stopped meanwhile
    // A gap of a command: true when stopped or cancelled meanwhile.
    bool commandGap(std::chrono::milliseconds duration);

    // --- day search, PLAY, DOWNLOAD ---
    void searchDay(SearchDate date);
    void firstSearch(); // the opening's own day search
    void searchDayLocked(SearchDate date); // under m_searchMutex
    void queue(std::function<void()> job);
    void commandLoop();
    void cancelCommands();
    void playSteps(PlaybackStartRequest request, uint64_t searchesBefore);
    void downloadSteps(PlaybackStartRequest start, DownloadEndRequest end);
    void singleViewSteps();
    // Asks every channel not yet requested (and not hidden) for a block, then
    // sends the mask of the requested channels.
    void requestEveryChannel();
    void noSignalPanes();
    uint32_t requestedMask() const;
    void setPaused(bool paused);

    const RemoteSearchSetup m_setup;
    const SearchTiming& m_timing = m_setup.timing;

    // The login copy: written by Login on the UI thread while no thread of a
    // login runs; read by those threads.
    SearchLogin m_login;
    std::string m_address;

    // Day searches go out one at a time, each reported to the listener before
    // it is sent, so that the window hears of a search before any reply to it.
    // A day chosen before the opening's own search went out replaces that
    // search's date (it would otherwise go out first and be answered first,
    // then blanked by the opening's search of the calendar's date).
    std::mutex m_searchMutex;
    SearchDate m_firstSearch;        // under m_searchMutex
    bool m_firstSearchSent = false;  // under m_searchMutex

    mutable std::mutex m_slotMutex;
    std::array<std::unique_ptr<net::TcpSocket>, 17> m_sockets; // [0] control, [1..16] streams
    std::thread m_receiver;
    std::array<std::thread, 17> m_streams; // [1..16]; started by the receiver
    std::mutex m_stopMutex;                // with m_stopWake: waits that end on stop
    std::condition_variable m_stopWake;
    std::atomic<bool> m_stop{false};       // the login's threads end
    std::atomic<bool> m_cancel{false};     // the running command ends its gaps

    // Written by the receiver during the login chain, read by any thread.
    std::atomic<int> m_channelCount{0};
    std::atomic<int32_t> m_firmware{0};
    std::atomic<bool> m_administrator{false};
    std::array<std::atomic<bool>, 17> m_hidden{}; // [1..16]
    std::array<std::atomic<bool>, 17> m_requested{};
    std::array<std::atomic<bool>, 17> m_streamRunning{}; // [1..16]: its stream thread runs
    // [1..16]: block requests sent and not yet answered by a block done with
    // (a block in hand still counts).
    std::array<std::atomic<int>, 17> m_tokensOut{};
    std::atomic<bool> m_loginRefused{false};

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_downloadOn{false};  // DOWNLOAD is ticked
    std::atomic<bool> m_writeBlocks{false}; // blocks arriving now go to the files
    // The recorder's end reply came while blocks go to the files: no request
    // goes out any more, and only blocks asked for before it are written.
    // m_tokenMutex guards it and every decision to ask for a further block.
    std::mutex m_tokenMutex;
    bool m_afterEnd = false;
    std::atomic<int> m_streamSeconds{-1};
    std::atomic<uint64_t> m_searchReplies{0};

    mutable std::mutex m_downloadMutex;
    std::shared_ptr<DownloadWriter> m_writer; // the running or last download

    // The command thread and its queue.
    std::mutex m_commandMutex;
    std::condition_variable m_commandWake;
    std::deque<std::function<void()>> m_commands;
    bool m_commandBusy = false;
    bool m_commandEnd = false;
    std::thread m_commandThread;

    std::array<std::unique_ptr<PlaybackChannel>, 17> m_channels; // [1..16]
};

RemoteSearchSession::Impl::Impl(RemoteSearchSetup setup) : m_setup(std::move(setup))
{
    for (auto& flag : m_requested)
        flag = true; // every channel counts as requested until the first day search
    for (int c = 1; c <= 16; ++c)
        m_channels[static_cast<size_t>(c)] =
            std::make_unique<PlaybackChannel>(c, m_setup.sinks[static_cast<size_t>(c - 1)]);
    m_commandThread = std::thread([this] { commandLoop(); });
}

RemoteSearchSession::Impl::~Impl()
{
    disconnect();
    {
        std::lock_guard lock(m_commandMutex);
        m_commandEnd = true;
    }
    m_commandWake.notify_all();
    if (m_commandThread.joinable())
        m_commandThread.join();
    for (auto& channel : m_channels)
        channel.reset();
}

net::TcpSocket* RemoteSearchSession::Impl::socket(int slot) const
{
    std::lock_guard lock(m_slotMutex);
    return m_sockets[static_cast<size_t>(slot)].get();
}

bool RemoteSearchSession::Impl::sendControl(const Message& message)
{
    net::TcpSocket* control = socket(0);
    if (!control)
        return false;
    return control->sendAll(message.encode()) == net::NetResult::ok;
}

bool RemoteSearchSession::Impl::sendToken(int channel)
{
    net::TcpSocket* stream = socket(channel);
    if (!stream || stream->sendAll(NEXT_PLAYBACK_BLOCK) != net::NetResult::ok)
        return false;
    ++m_tokensOut[static_cast<size_t>(channel)];
    return true;
}

bool RemoteSearchSession::Impl::finishBlock(int channel, NextBlock next)
{
    const auto i = static_cast<size_t>(channel);
    std::lock_guard lock(m_tokenMutex);
    if (m_tokensOut[i] > 0)
        --m_tokensOut[i];
    const bool ask = next == NextBlock::IfRequested   ? m_requested[i].load()
                     : next == NextBlock::UnlessEnded ? !m_afterEnd
                                                      : false;
    return !ask || sendToken(channel);
}

bool RemoteSearchSession::Impl::waitStopped(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_stopMutex);
    return m_stopWake.wait_for(lock, duration, [this] { return m_stop.load(); });
}

bool RemoteSearchSession::Impl::commandGap(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_stopMutex);
    return m_stopWake.wait_for(lock, duration, [this] { return m_stop || m_cancel; });
}

void RemoteSearchSession::Impl::logLine(const std::string& text)
{
    if (m_setup.eventLog && !m_setup.eventLog->write(m_address, text) && m_setup.listener)
        m_setup.listener->eventLogFailed();
}

// ---------------------------------------------------------------- login

SearchLoginResult RemoteSearchSession::Impl::login(const SearchLogin& login, SearchDate date)
{
    // Nothing of the last login may run on into this one.
    teardown();
    m_connected = false;
    m_channelCount = 0;
    m_loginRefused = false;
    for (auto& out : m_tokensOut)
        out = 0;
    m_login = login;
    {
        std::lock_guard lock(m_searchMutex);
        m_firstSearch = date;
        m_firstSearchSent = false;
    }
    m_address = net::resolveHostText(login.connection.host);
    const auto peer = net::Endpoint::parse(
        m_address, static_cast<uint16_t>(login.connection.basePort + kControlPortOffset));
    if (!peer)
        return SearchLoginResult::ConnectFail;
    net::SocketResult<net::TcpSocket> connected =
        net::TcpSocket::connect(*peer, m_timing.connectLimit);
    if (!connected)
        return SearchLoginResult::ConnectFail;
    {
        std::lock_guard lock(m_slotMutex);
        m_sockets[0] = std::move(connected.socket);
    }
    m_stop = false;
    for (auto& channel : m_channels)
        if (channel)
            channel->resume();
    m_receiver = std::thread([this] { controlReceiver(); });
    sendControl(loginCommand(LoginRequest::fromConnectInfo(login.connection)));
    return SearchLoginResult::Started;
}

void RemoteSearchSession::Impl::stopThreads()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopWake.notify_all();
    cancelCommands();
    for (auto& channel : m_channels)
        if (channel)
            channel->idle();
    {
        std::lock_guard lock(m_slotMutex);
        for (auto& s : m_sockets)
            if (s)
                s->shutdown();
    }
    // The receiver starts the stream threads: once it is joined, none starts.
    if (m_receiver.joinable())
        m_receiver.join();
    for (auto& stream : m_streams)
        if (stream.joinable())
            stream.join();
}

void RemoteSearchSession::Impl::disconnect()
{
    for (auto& flag : m_requested)
        flag = false;
    teardown();
}

void RemoteSearchSession::Impl::teardown()
{
    stopThreads();
    std::array<std::unique_ptr<net::TcpSocket>, 17> closing;
    {
        std::lock_guard lock(m_slotMutex);
        closing.swap(m_sockets);
    }
    closing = {}; // each socket closed once; a second Disconnect finds none
    m_started = false;
    clearDownloadMark();
}

void RemoteSearchSession::Impl::controlReceiver()
{
    pthread_setname_np(pthread_self(), "search-control");
    net::TcpSocket* control = socket(0);
    if (!control)
        return;
    MessageDecoder decoder;
    while (!m_stop) {
        size_t received = 0;
        if (control->receiveSome(decoder.readBuffer(), received) != net::NetResult::ok) {
            controlLost();
            return;
        }
        const DecodeStatus status = decoder.commit(received);
        if (status == DecodeStatus::BodyTooLarge ||
            decoder.header().bodyLength > static_cast<int64_t>(m_timing.maxControlBody)) {
            char text[96];
            std::snprintf(text, sizeof text, "Search Control Error: body of %d bytes",
                          static_cast<int>(decoder.header().bodyLength));
            logLine(text);
            control->shutdown();
            controlLost();
            return;
        }
        if (status == DecodeStatus::MessageReady)
            dispatch(decoder.takeMessage());
    }
}

void RemoteSearchSession::Impl::controlLost()
{
    // Disconnect shuts the socket down on purpose; a refused login closes it
    // and the window stays as it is.
    if (m_stop || m_loginRefused)
        return;
    logLine(search::kConnectionLost);
    endDownload(false);
    if (m_setup.listener)
        m_setup.listener->controlConnectionLost();
}

void RemoteSearchSession::Impl::dispatch(const Message& message)
{
    RemoteSearchListener* listener = m_setup.listener;
    const std::span<const uint8_t> body(message.body);
    switch (message.code) {
    case RSP_LOGIN_OK: {
        // Compared as typed: another spelling of "admin" asks for its rights.
        const auto& id = m_login.connection.userId;
        const std::string user(id.data(), strnlen(id.data(), id.size()));
        m_administrator = user == "admin";
        if (m_administrator) {
            for (auto& hidden : m_hidden)
                hidden = false;
            sendControl(dvrInfoRequest());
        } else {
            sendControl(userRightsRequest(id));
        }
        break;
    }
    case RSP_LOGIN_FAILED:
        m_loginRefused = true;
        if (net::TcpSocket* control = socket(0))
            control->shutdown();
        break;
    case RSP_USER_RIGHTS: {
        UserRights rights;
        rights.update(body);
        for (size_t c = 1; c <= 16; ++c)
            m_hidden[c] = rights.channelHidden[c - 1] != 0;
        sendControl(dvrInfoRequest());
        break;
    }
    case RSP_DVR_INFO:
        onDvrInfo(body);
        break;
    case RSP_DAY_MAP:
        ++m_searchReplies;
        if (listener)
            listener->dayMapArrived(message.body);
        break;
    case RSP_SEARCH_HOURS:
        ++m_searchReplies;
        if (listener)
            listener->searchHoursArrived(message.body);
        break;
    case RSP_SEARCH_MINUTES:
        if (listener)
            listener->searchMinutesArrived(message.body);
        break;
    case RSP_PLAYBACK_START_FAILED:
        if (listener)
            listener->playbackStartFailed();
        break;
    case RSP_PLAYBACK_END:
        // Blocks stay marked for the download: the recorder's last blocks may
        // still be on their way (or unread) when its end reply is handled. The
        // next PLAY or DOWNLOAD clears the mark before it asks for anything.
        // From now on nothing is asked for, so each channel gets at most the
        // block that answers the request it had out.
        {
            std::lock_guard lock(m_tokenMutex);
            if (m_writeBlocks)
                m_afterEnd = true;
        }
        if (endDownload(true) && listener)
            listener->downloadEnded();
        break;
    case RSP_ALARM_EVENT:
        writeEventLine(EventKind::Alarm, body);
        break;
    case RSP_MOTION_EVENT:
        writeEventLine(EventKind::Motion, body);
        break;
    default:
        break; // RSP_CONNECTION_FULL and everything else
    }
}

void RemoteSearchSession::Impl::onDvrInfo(std::span<const uint8_t> body)
{
    DvrInfo info;
    const DvrInfoOutcome outcome = applyDvrInfoReply(info, body);
    int channels = 0;
    if (outcome.kind == DvrInfoOutcome::Kind::OldRecorder) {
        channels = 16;
    } else {
        m_firmware = firmwareNumber(info.versionText);
        // Model 1 is a four-channel recorder too.
        channels = info.modelCode() == 1 ? 4 : channelCountForModel(info.model);
    }
    if (channels == 0)
        return; // a model that is not served: no channels, nothing shown
    m_channelCount = channels;
    openChannels();
}

void RemoteSearchSession::Impl::openChannels()
{
    const int n = m_channelCount;
    for (int c = 1; c <= n; ++c)
        m_requested[static_cast<size_t>(c)] = true;
    for (int c = 1; c <= n; ++c) {
        if (m_stop)
            return;
        const auto peer = net::Endpoint::parse(
            m_address, static_cast<uint16_t>(m_login.connection.basePort + c));
        net::SocketResult<net::TcpSocket> connected;
        if (peer)
            connected = net::TcpSocket::connect(*peer, m_timing.connectLimit);
        if (!connected) {
            if (c > 1) {
                // Searches the user asks for go out as asked from now on.
                std::lock_guard lock(m_searchMutex);
                m_firstSearchSent = true;
                m_connected = true;
            }
            if (m_setup.listener)
                m_setup.listener->channelOpenFailed(c, SearchConnectFailure::ConnectFail);
            return;
        }
        {
            std::lock_guard lock(m_slotMutex);
            if (m_stop)
                return;
            m_sockets[static_cast<size_t>(c)] = std::move(connected.socket);
        }
        m_streamRunning[static_cast<size_t>(c)] = true;
        m_streams[static_cast<size_t>(c)] = std::thread([this, c] { streamThread(c); });
        if (waitStopped(m_timing.channelOpenGap))
            return;
    }
    m_connected = true;
    if (m_setup.listener) {
        SearchSessionInfo info;
        info.channelCount = n;
        info.administrator = m_administrator;
        for (size_t c = 1; c <= 16; ++c)
            info.hidden[c - 1] = m_hidden[c];
        info.firmware = m_firmware;
        info.address = m_address;
        info.entryName = m_login.connection.entryName;
        m_setup.listener->channelsOpened(info);
    }
    firstSearch();
}

void RemoteSearchSession::Impl::writeEventLine(EventKind kind, std::span<const uint8_t> body)
{
    if (body.size() < 4)
        return;
    EventIcons icons{};
    int firstChannel = -1;
    const EventMaskResult result =
        applyEventMask(kind, leadingUint32(body), m_channelCount, icons, firstChannel);
    if (result.lastChannel == 0)
        return;
    logLine(eventLogText(kind, result.channelList));
}

bool RemoteSearchSession::Impl::endDownload(bool reachedEnd)
{
    if (!m_downloadOn.exchange(false))
        return false;
    // Without the recorder's end reply no channel got to the end; with it,
    // every channel whose stream still runs did. A stream the recorder closed
    // before its end reply may not have been read to its end yet: its socket
    // then holds the close, with nothing before it.
    std::vector<int> incomplete;
    for (int c = 1; c <= m_channelCount; ++c) {
        const auto i = static_cast<size_t>(c);
        if (!m_hidden[i] && (!reachedEnd || !m_streamRunning[i] || streamClosed(c)))
            incomplete.push_back(c);
    }
    if (!incomplete.empty()) {
        logLine(search::downloadIncompleteText(incomplete));
        if (m_setup.listener)
            m_setup.listener->downloadIncomplete(incomplete);
    }
    return true;
}

bool RemoteSearchSession::Impl::streamClosed(int channel) const
{
    std::lock_guard lock(m_slotMutex);
    const auto& stream = m_sockets[static_cast<size_t>(channel)];
    return !stream || stream->peerClosed();
}

bool RemoteSearchSession::Impl::afterEnd()
{
    std::lock_guard lock(m_tokenMutex);
    return m_afterEnd;
}

void RemoteSearchSession::Impl::clearDownloadMark()
{
    std::lock_guard lock(m_tokenMutex);
    m_writeBlocks = false;
    m_afterEnd = false;
}

// ---------------------------------------------------------------- streams

void RemoteSearchSession::Impl::streamThread(int channel)
{
    nameStreamThread(channel);
    struct Running {
        std::atomic<bool>& flag;
        ~Running() { flag = false; }
    } running{m_streamRunning[static_cast<size_t>(channel)]};
    net::TcpSocket* stream = socket(channel);
    if (!stream)
        return;
    bool firstBlock = true;
    std::vector<uint8_t> block;
    char text[96];
    while (!m_stop) {
        std::array<uint8_t, kBlockLengthDigits> digits{};
        if (stream->receiveExact(digits) != net::NetResult::ok)
            return;
        // A length of 0 or less names no block: the next length follows, and
        // nothing is asked for it.
        const int32_t length = parseStreamBlockLength(digits);
        if (length <= 0)
            continue;
        if (static_cast<size_t>(length) > m_timing.maxBlock) {
            std::snprintf(text, sizeof text, "Search Stream Error CH%d: block of %d bytes", channel,
                          static_cast<int>(length));
            logLine(text);
            return;
        }
        // Whether this block belongs to a download is decided when its length
        // arrives: a download's last block is written even when the end of the
        // download is handled while it is still being received.
        const bool download = m_writeBlocks.load();
        if (!receiveBlock(*stream, static_cast<size_t>(length), block))
            return;
        const bool answered = m_tokensOut[static_cast<size_t>(channel)] > 0;

        RecordedFrameHeader first;
        if (block.size() >= kFirstHeaderOffset + RecordedFrameHeader::SIZE) {
            first = RecordedFrameHeader::parse(block.data() + kFirstHeaderOffset);
            if (first.seconds != 0) {
                const time_t seconds = first.seconds;
                std::tm parts{};
                const bool ok = stampsAreUtc(m_firmware) ? gmtime_r(&seconds, &parts) != nullptr
                                                         : localtime_r(&seconds, &parts) != nullptr;
                if (ok)
                    m_streamSeconds = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
            }
        }
        // A channel the user may not see is neither shown nor written.
        if (m_hidden[static_cast<size_t>(channel)]) {
            finishBlock(channel, NextBlock::None);
            continue;
        }
        if (download) {
            // After the end reply only a block that was asked for before it.
            if (!answered && afterEnd()) {
                finishBlock(channel, NextBlock::None);
                continue;
            }
            downloadBranch(channel, block, first);
            if (waitStopped(m_timing.downloadWritePause))
                return;
            finishBlock(channel, NextBlock::UnlessEnded); // a failed request is not fatal here
            continue;
        }
        playbackBranch(channel, std::move(block), first, firstBlock);
        block = {};
        if (m_stop || !finishBlock(channel, NextBlock::IfRequested))
            return;
    }
}

void RemoteSearchSession::Impl::playbackBranch(int channel, std::vector<uint8_t> block,
                                               const RecordedFrameHeader& first, bool& firstBlock)
{
    // The first block after the login only primes the channel; it is not shown.
    if (firstBlock) {
        firstBlock = false;
        return;
    }
    CMPEG4FileIdx index;
    index.BuildFromBuffer(block.data(), block.size());
    PlaybackBlock playback;
    playback.frames = index.GetEntries();
    playback.interval = std::chrono::milliseconds(
        playbackFrameIntervalMs(first.videoStandard, first.rateDivisor, first.kind()) *
        m_timing.pacingPercent / 100);
    playback.utcStamps = stampsAreUtc(m_firmware);
    playback.fontColor = m_login.fontColor;
    playback.bytes = std::move(block);
    m_channels[static_cast<size_t>(channel)]->play(std::move(playback));
}

void RemoteSearchSession::Impl::downloadBranch(int channel, std::span<const uint8_t> block,
                                               const RecordedFrameHeader& first)
{
    std::shared_ptr<DownloadWriter> writer;
    {
        std::lock_guard lock(m_downloadMutex);
        writer = m_writer;
    }
    if (!writer)
        return;
    bool firstWrite = false;
    const DownloadWrite result = writer->write(channel, block, first, firstWrite);
    LiveVideoSink* sink = m_setup.sinks[static_cast<size_t>(channel - 1)];
    if (firstWrite && sink) {
        sink->ShowNoSignal();
        sink->Present(ChildOsd{});
    }
    if (result == DownloadWrite::Failed) {
        const std::string path = writer->filePath(channel).string();
        logLine("Download Write Error CH" + std::to_string(channel) + " " + path);
        if (m_setup.listener)
            m_setup.listener->downloadWriteFailed(channel, path);
    }
}

// ---------------------------------------------------------------- commands

void RemoteSearchSession::Impl::firstSearch()
{
    std::lock_guard lock(m_searchMutex);
    m_firstSearchSent = true;
    searchDayLocked(m_firstSearch);
}

void RemoteSearchSession::Impl::searchDay(SearchDate date)
{
    std::lock_guard lock(m_searchMutex);
    if (!m_firstSearchSent) {
        m_firstSearch = date;
        return;
    }
    searchDayLocked(date);
}

void RemoteSearchSession::Impl::searchDayLocked(SearchDate date)
{
    const int n = m_channelCount;
    for (int c = 1; c <= n; ++c)
        m_requested[static_cast<size_t>(c)] = false;
    DaySearchRequest request;
    request.year = static_cast<uint32_t>(date.year);
    request.month = static_cast<uint32_t>(date.month);
    request.day = static_cast<uint32_t>(date.day);
    // Told first: a reply may come in before sendControl returns.
    if (m_setup.listener)
        m_setup.listener->daySearchSent(date);
    sendControl(daySearchCommand(request));
}

void RemoteSearchSession::Impl::queue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_commandMutex);
        m_commands.push_back(std::move(job));
    }
    m_commandWake.notify_all();
}

void RemoteSearchSession::Impl::commandLoop()
{
    pthread_setname_np(pthread_self(), "search-cmd");
    std::unique_lock lock(m_commandMutex);
    for (;;) {
        m_commandWake.wait(lock, [this] { return m_commandEnd || !m_commands.empty(); });
        if (m_commandEnd)
            return;
        std::function<void()> job = std::move(m_commands.front());
        m_commands.pop_front();
        m_commandBusy = true;
        lock.unlock();
        job();
        lock.lock();
        m_commandBusy = false;
        m_commandWake.notify_all();
    }
}

void RemoteSearchSession::Impl::cancelCommands()
{
    std::unique_lock lock(m_commandMutex);
    m_commands.clear();
    {
        std::lock_guard stopLock(m_stopMutex);
        m_cancel = true;
    }
    m_stopWake.notify_all();
    // The running job ends at its next gap.
    m_commandWake.wait(lock, [this] { return !m_commandBusy; });
    m_cancel = false;
}

uint32_t RemoteSearchSession::Impl::requestedMask() const
{
    uint32_t mask = 0;
    for (int c = 1; c <= 16; ++c)
        if (m_requested[static_cast<size_t>(c)])
            mask |= 1u << (c - 1);
    return mask;
}

void RemoteSearchSession::Impl::setPaused(bool paused)
{
    m_paused = paused;
    for (auto& channel : m_channels)
        if (channel)
            channel->setPaused(paused);
}

void RemoteSearchSession::Impl::noSignalPanes()
{
    for (int c = 1; c <= m_channelCount; ++c) {
        if (LiveVideoSink* sink = m_setup.sinks[static_cast<size_t>(c - 1)]) {
            sink->ShowNoSignal();
            sink->Present(ChildOsd{});
        }
    }
}

void RemoteSearchSession::Impl::singleViewSteps()
{
    if (!m_connected || !m_started)
        return;
    if (m_setup.listener)
        m_setup.listener->showSingleChannel();
    requestEveryChannel();
}

void RemoteSearchSession::Impl::requestEveryChannel()
{
    {
        std::lock_guard lock(m_tokenMutex);
        for (int c = 1; c <= m_channelCount; ++c) {
            const auto i = static_cast<size_t>(c);
            if (!m_requested[i] && !m_hidden[i]) {
                m_requested[i] = true;
                // One request out per channel: a channel with a request out
                // or a block in hand asks for its next block itself.
                if (m_tokensOut[i] == 0)
                    sendToken(c);
            }
        }
    }
    sendControl(channelMaskCommand(requestedMask()));
}

void RemoteSearchSession::Impl::playSteps(PlaybackStartRequest request, uint64_t searchesBefore)
{
    clearDownloadMark();
    sendControl(playbackStopCommand());
    if (commandGap(m_timing.commandGap))
        return;
    // A day search answered meanwhile has cleared the selection.
    if (m_searchReplies.load() != searchesBefore)
        return;
    sendControl(playbackStartCommand(request));
    if (commandGap(m_timing.commandGap))
        return;
    for (int c = 1; c <= m_channelCount; ++c)
        if (!m_hidden[static_cast<size_t>(c)])
            sendToken(c);
    singleViewSteps();
    noSignalPanes();
}

void RemoteSearchSession::Impl::downloadSteps(PlaybackStartRequest start, DownloadEndRequest end)
{
    clearDownloadMark();
    sendControl(playbackStopCommand());
    if (commandGap(m_timing.commandGap))
        return;
    // From here on what arrives belongs to the download: the gap above let the
    // last playback's blocks drain, and a request the recorder still holds is
    // answered as soon as START reaches it, before this thread could mark it
    // (that first block would be taken for a playback's and dropped).
    if (m_downloadOn)
        m_writeBlocks = true;
    sendControl(playbackStartCommand(start));
    sendControl(downloadEndCommand(end));
    noSignalPanes();
    if (commandGap(m_timing.commandGap))
        return;
    for (int c = 1; c <= m_channelCount; ++c) {
        if (m_hidden[static_cast<size_t>(c)])
            continue;
        if (!sendToken(c) && commandGap(m_timing.tokenRetryPause))
            return;
    }
    singleViewSteps();
}

// ---------------------------------------------------------------- the session

RemoteSearchSession::RemoteSearchSession(RemoteSearchSetup setup)
    : m_impl(std::make_unique<Impl>(std::move(setup)))
{
}

RemoteSearchSession::~RemoteSearchSession() = default;

SearchLoginResult RemoteSearchSession::Login(const SearchLogin& login, SearchDate date)
{
    return m_impl->login(login, date);
}

void RemoteSearchSession::SearchDay(SearchDate date)
{
    if (m_impl->m_connected)
        m_impl->searchDay(date);
}

SearchCommandResult RemoteSearchSession::Play(SearchDate date, SearchClock start)
{
    Impl& s = *m_impl;
    if (s.m_downloadOn || !s.m_connected)
        return SearchCommandResult::Ignored;
    s.m_started = true;
    s.setPaused(false);
    PlaybackStartRequest request;
    request.channelMask = 0xFFFF;
    request.year = static_cast<uint32_t>(date.year);
    request.month = static_cast<uint32_t>(date.month);
    request.day = static_cast<uint32_t>(date.day);
    request.hour = static_cast<uint32_t>(start.hour);
    request.minute = static_cast<uint32_t>(start.minute);
    request.second = 0;
    const uint64_t searches = s.m_searchReplies.load();
    s.queue([&s, request, searches] { s.playSteps(request, searches); });
    return SearchCommandResult::Queued;
}

SearchCommandResult RemoteSearchSession::Stop()
{
    Impl& s = *m_impl;
    if (s.m_downloadOn)
        return SearchCommandResult::Ignored;
    s.queue([&s] {
        s.sendControl(playbackStopCommand());
        s.setPaused(false);
        s.commandGap(s.m_timing.commandGap);
    });
    return SearchCommandResult::Queued;
}

bool RemoteSearchSession::Pause()
{
    Impl& s = *m_impl;
    if (s.m_downloadOn)
        return s.m_paused;
    const bool paused = !s.m_paused.load();
    s.setPaused(paused);
    return paused;
}

void RemoteSearchSession::ShowSingleChannel()
{
    Impl& s = *m_impl;
    if (!s.m_connected || !s.m_started)
        return;
    // The window already shows the single view; only the requests remain.
    s.queue([&s] { s.requestEveryChannel(); });
}

DownloadStartResult RemoteSearchSession::StartDownload(const SearchRange& range)
{
    Impl& s = *m_impl;
    if (!s.m_connected || s.m_downloadOn)
        return DownloadStartResult::Ignored;
    const std::filesystem::path folder = downloadFolderFor(range);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        s.logLine("Download Folder Error " + folder.string());
        return DownloadStartResult::FolderFailed;
    }
    s.clearDownloadMark(); // the last download's late blocks stay out of this one
    {
        std::lock_guard lock(s.m_downloadMutex);
        s.m_writer = std::make_shared<DownloadWriter>(folder, s.m_firmware.load());
    }
    s.m_started = true;
    s.m_downloadOn = true;
    PlaybackStartRequest start;
    start.channelMask = 0xFFFF;
    start.year = static_cast<uint32_t>(range.date.year);
    start.month = static_cast<uint32_t>(range.date.month);
    start.day = static_cast<uint32_t>(range.date.day);
    start.hour = static_cast<uint32_t>(range.start.hour);
    start.minute = static_cast<uint32_t>(range.start.minute);
    start.second = static_cast<uint32_t>(range.start.second);
    DownloadEndRequest end;
    end.year = start.year;
    end.month = start.month;
    end.day = start.day;
    end.hour = static_cast<uint32_t>(range.end.hour);
    end.minute = static_cast<uint32_t>(range.end.minute);
    end.second = 59;
    s.queue([&s, start, end] { s.downloadSteps(start, end); });
    return DownloadStartResult::Queued;
}

void RemoteSearchSession::DownloadOff()
{
    m_impl->endDownload(false);
    m_impl->clearDownloadMark();
}

SearchClose RemoteSearchSession::Close()
{
    Impl& s = *m_impl;
    if (!s.m_connected) {
        s.disconnect();
        return SearchClose::HandBackNow;
    }
    s.cancelCommands();
    s.sendControl(playbackStopCommand());
    s.endDownload(false);
    s.clearDownloadMark();
    s.disconnect();
    return SearchClose::HandBackLater;
}

void RemoteSearchSession::Disconnect()
{
    m_impl->disconnect();
}

bool RemoteSearchSession::connected() const { return m_impl->m_connected; }
bool RemoteSearchSession::started() const { return m_impl->m_started; }
bool RemoteSearchSession::downloading() const { return m_impl->m_downloadOn; }
bool RemoteSearchSession::paused() const { return m_impl->m_paused; }
int RemoteSearchSession::channelCount() const { return m_impl->m_channelCount; }
int RemoteSearchSession::streamSecondsOfDay() const { return m_impl->m_streamSeconds; }
const SearchTiming& RemoteSearchSession::timing() const { return m_impl->m_timing; }

std::filesystem::path RemoteSearchSession::downloadFolderFor(const SearchRange& range) const
{
    return downloadFolderPath(m_impl->m_login.recordFolder, range.date, range.start);
}

std::filesystem::path RemoteSearchSession::downloadFolder() const
{
    std::lock_guard lock(m_impl->m_downloadMutex);
    return m_impl->m_writer ? m_impl->m_writer->folder() : std::filesystem::path();
}

} // namespace dvr
