/*
 * Serves one client socket on a thread of its own, turning requests into length-prefixed blocks.
 * run() loops over three steps: answer a playback request, send a live block if credit, channel
 * mask and pacing allow it, otherwise poll briefly and let readTokens turn received bytes into
 * credits. Live and playback credits are counted separately, and what happens is reported to the
 * logs and playback state in SimState. start() must come before the loop can do anything; stop()
 * ends it from outside, while a closed socket or a scripted drop ends it from within.
 */
#include "tests/recorder_sim/StreamConnection.h"

#include "tests/recorder_sim/StreamSource.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace dvr::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<uint8_t, 4> kToken = {0xFF, 0xFF, 0xA1, 0x5E};
constexpr std::array<uint8_t, 4> kPlaybackToken = {0xFF, 0xFF, 0xA5, 0x5A};
// How often a waiting connection looks at the channel mask again.
constexpr std::chrono::milliseconds kMaskPoll{10};
constexpr uint32_t kOversizeLength = 600000;

// Pads with zeros to eight digits: 1234 gives "00001234". Just the first eight characters are
// copied, so a length must not exceed 99999999.
Bytes lengthText(size_t length)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(length));
    return Bytes(digits, digits + 8);
}

} // namespace

StreamConnection::StreamConnection(int channel, Fd socket, SimState& state,
                                   std::function<void()> onFinished)
    : m_channel(channel), m_socket(std::move(socket)), m_state(state),
      m_onFinished(std::move(onFinished))
{
    prepareAcceptedSocket(m_socket.get());
}

StreamConnection::~StreamConnection()
{
    stop();
}

void StreamConnection::start()
{
    // Logged before the thread exists, so the matching connectionClosed() at the end of run()
    // can't come first and push the open count below zero.
    m_state.streamLog().connectionOpened(m_channel);
    m_thread = std::thread([this] { run(); });
}

void StreamConnection::stop()
{
    // The flag goes up before the shutdown, so a loop woken by the shutdown finds it set. The join
    // comes last because the thread uses this object's members until run() returns.
    m_stop = true;
    drop();
    if (m_thread.joinable())
        m_thread.join();
}

// shutdown() ends both directions but leaves the descriptor open, so a thread waiting in poll()
// wakes up and can't meet a reused descriptor number.
void StreamConnection::drop()
{
    ::shutdown(m_socket.get(), SHUT_RDWR);
}

bool StreamConnection::readTokens(size_t& credits, Bytes& pending)
{
    uint8_t buffer[256];
    const ssize_t n = ::recv(m_socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0)
        return false;
    // An empty socket or an interrupted call is no end of the connection; other errors are.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    pending.insert(pending.end(), buffer, buffer + n);
    size_t at = 0;
    // A tail shorter than a token stays in `pending` until more bytes arrive, so a token split
    // across two reads is still recognised. With 00 FF FF A1 5E, the first byte counts as stray
    // and the next four give one credit.
    while (pending.size() - at >= kToken.size()) {
        const auto from = pending.begin() + static_cast<ptrdiff_t>(at);
        if (std::equal(kToken.begin(), kToken.end(), from)) {
            ++credits;
            m_state.streamLog().tokenReceived(m_channel);
            at += kToken.size();
        } else if (std::equal(kPlaybackToken.begin(), kPlaybackToken.end(), from)) {
            ++m_playbackCredits;
            ++m_playbackRequests;
            m_state.streamLog().playbackTokenReceived(m_channel);
            m_state.playback().joined(m_channel, m_state.playback().current().generation);
            at += kPlaybackToken.size();
        } else {
            m_state.streamLog().strayBytes(m_channel, 1);
            ++at;
        }
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(at));
    return true;
}

bool StreamConnection::servePlayback(StreamSource& source, const StreamSettings& settings,
                                     const SearchSettings& search)
{
    const uint32_t blockSeconds = search.blockSeconds;
    const PlaybackState::Session session = m_state.playback().current();
    if (!session.active)
        return true; // answered once a playback runs (a request may overtake its start)
    // A new playback restarts the block count and the clock. Credits are kept, so requests that
    // came before the start are answered now.
    if (session.generation != m_generation) {
        m_generation = session.generation;
        m_playbackBlocks = 0;
        m_playbackMicros = 0;
        m_passedEnd = false;
        m_state.playback().joined(m_channel, m_generation);
    }
    if (session.endSeconds && search.dropDownloadChannel == m_channel &&
        m_playbackBlocks == search.dropDownloadAfterBlocks)
        return false; // the connection closes
    // The block's start time: with a start of 100 and blockSeconds 10, the third block (count 2)
    // begins at 120. With blockSeconds 0 the frames' own durations add up instead, and 2.4 s
    // already sent gives 102.
    const uint32_t seconds =
        session.startSeconds +
        (blockSeconds > 0 ? static_cast<uint32_t>(m_playbackBlocks) * blockSeconds
                          : static_cast<uint32_t>(m_playbackMicros / 1000000));
    // A block that begins exactly at the end second is still sent. Past it, credits are discarded
    // unless late answers are scripted, so they don't carry over into the next playback.
    if (session.endSeconds && seconds > *session.endSeconds) {
        if (!search.answerAfterEnd)
            m_playbackCredits = 0;
        if (!m_passedEnd && m_playbackRequests > m_requestsAtLastBlock) {
            m_passedEnd = true;
            m_state.playback().passedEnd(m_channel, m_generation);
        }
        if (!search.answerAfterEnd)
            return true;
        // Held until the end reply has been out for a while; the loop looks again.
        const auto reported = m_state.playback().endReportedAt(m_generation);
        // Returning with the credit unspent makes run() fall through to its poll and come back
        // here later.
        if (!reported || Clock::now() < *reported + search.answerAfterEndDelay)
            return true;
    }
    const Bytes block = source.playbackBlock(seconds, m_playbackBlocks);
    // Both length faults hit the second block of a playback (count 1), so the first arrives
    // intact.
    const bool oversize = search.oversizeLengthChannel == m_channel && m_playbackBlocks == 1;
    Bytes text = oversize ? lengthText(99999999) : lengthText(block.size());
    const auto odd = search.oddLengths.find(m_channel);
    if (odd != search.oddLengths.end() && m_playbackBlocks == 1)
        text.insert(text.begin(), odd->second.begin(), odd->second.end());
    if (!sendBlock(text, block, SIZE_MAX))
        return false;
    // Logged after the send succeeded, so a block cut off by a closed socket isn't counted.
    m_state.streamLog().playbackBlockSent(m_channel, block, settings.keepSentBlocks);
    --m_playbackCredits;
    ++m_playbackBlocks;
    m_requestsAtLastBlock = m_playbackRequests;
    m_playbackMicros += static_cast<uint64_t>(source.lastBlockDuration().count());
    return true;
}

bool StreamConnection::sendBlock(const Bytes& text, const Bytes& block, size_t sendBytes)
{
    // `sendBytes` limits the block but not the length text; SIZE_MAX sends the whole block.
    return sendAll(m_socket.get(), text) &&
           sendAll(m_socket.get(), std::span(block.data(), std::min(sendBytes, block.size())));
}

void StreamConnection::run()
{
    // A copy taken once: the settings, search and fault references below point into it, and the
    // connection keeps these values until it ends.
    const RecorderConfig config = m_state.config();
    const StreamSettings& settings = config.stream;
    // Two sources, because each keeps its own position and last duration; a shared one would let
    // playback blocks disturb the pacing of the live stream.
    StreamSource source(m_channel, settings);
    StreamSource playbackSource(m_channel, settings);
    const auto faultAt = settings.faults.find(m_channel);
    bool faultPending = faultAt != settings.faults.end();
    size_t credits = 0;
    size_t sent = 0;
    Bytes pending;
    Clock::time_point nextSend = Clock::now();

    while (!m_stop) {
        if (m_playbackCredits > 0) {
            const size_t before = m_playbackCredits;
            if (!servePlayback(playbackSource, settings, config.search))
                break;
            // Goes straight to the next playback request only if this one was spent. An unanswered
            // request must reach the poll below, or the loop would spin and read no further
            // tokens.
            if (m_playbackCredits > 0 && m_playbackCredits < before)
                continue;
        }
        // Channel 1 is bit 0 and channel 16 is bit 15. Credits survive while the bit is clear and
        // are served once it is set.
        const bool enabled = (m_state.channelMask() >> (m_channel - 1) & 1u) != 0;
        const auto now = Clock::now();
        if (credits > 0 && enabled && now >= nextSend) {
            const bool fullFrame = m_state.fullFrame();
            Bytes block;
            Bytes text;
            size_t sendBytes = SIZE_MAX;
            bool dropAfter = false;
            bool delivered = true; // the client gets it as a block
            // With afterBlocks 3 the fault takes the place of the fourth block; a negative value
            // counts as 0. The flag makes it happen once.
            if (faultPending && sent >= static_cast<size_t>(std::max(0, faultAt->second.afterBlocks))) {
                faultPending = false;
                const StreamFault::Kind kind = faultAt->second.kind;
                block = source.faultBlock(kind, fullFrame);
                text = lengthText(block.size());
                if (kind == StreamFault::Kind::BadLengthText) {
                    // A length that names no block, then the block with its own.
                    const Bytes own = text;
                    text = {'-', '0', '0', '0', '0', '0', '0', '1'};
                    text.insert(text.end(), own.begin(), own.end());
                } else if (kind == StreamFault::Kind::OversizeLength) {
                    text = lengthText(kOversizeLength);
                    delivered = false;
                } else if (kind == StreamFault::Kind::DropMidBlock) {
                    // The length text still announces the full block: of 1001 bytes, 500 follow
                    // before the close.
                    sendBytes = block.size() / 2;
                    dropAfter = true;
                    delivered = false;
                }
            } else {
                block = source.nextBlock(fullFrame);
                text = lengthText(block.size());
            }
            if (!sendBlock(text, block, sendBytes))
                break;
            if (delivered)
                m_state.streamLog().blockSent(m_channel, block, settings.keepSentBlocks);
            if (dropAfter)
                break;
            --credits;
            ++sent;
            // Counted from this send, not from the previous due time, so a late block delays the
            // following ones instead of causing a burst.
            nextSend = settings.realTime ? now + source.lastBlockDuration() : now;
            continue;
        }
        auto wait = kMaskPoll;
        if (credits > 0 && enabled) {
            // Rounded up, as poll() takes whole milliseconds: 0.4 ms left would otherwise become 0
            // and spin. The clamp below keeps the timeout from going negative, which poll() takes
            // as no limit.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(nextSend - now));
        }
        pollfd fd{m_socket.get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && !readTokens(credits, pending))
            break;
    }
    // The playback state and the log learn of the end first, then the finished flag is set, so a
    // callback that checks finished() gets true.
    drop();
    m_state.playback().left(m_channel);
    m_state.streamLog().connectionClosed(m_channel);
    m_finished = true;
    if (m_onFinished)
        m_onFinished();
}

} // namespace dvr::sim
