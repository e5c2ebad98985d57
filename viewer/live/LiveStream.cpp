/*
 * Runs one channel's receive loop on its own thread and turns each block into recorded data and
 * timed pictures. StreamThread reads and bounds-checks a block, then playBlock checks its picture
 * sizes, records it whole and decodes, paces and presents it frame by frame. A StreamEnd value
 * passed back from either one ends the loop, and run turns it into the final pane state and the
 * listener's message. The stop flag, the pause condition variable and the socket shutdown are how
 * other threads reach this one.
 */
#include "viewer/live/LiveStream.h"

#include "media/CH264StreamHeaderManager.h"
#include "media/CMPEG4FileIdx.h"
#include "media/RecordedFrameHeader.h"
#include "viewer/live/FrameInterval.h"
#include "viewer/live/LiveCaption.h"
#include "viewer/live/LiveDecoder.h"
#include "viewer/live/LiveViewSource.h"
#include "viewer/live/StreamBlock.h"

#include <cstdio>
#include <pthread.h>

namespace dvr {

namespace {

// Byte 3 of a frame header: the rate divisor.
constexpr size_t kRateDivisorByte = 3;

// NotRecording and NotStarted are ordinary states of a channel and are not reported.
bool isFailure(RecordWrite result)
{
    return result == RecordWrite::OpenFailed || result == RecordWrite::WriteFailed ||
           result == RecordWrite::FileFull;
}

} // namespace

// The sink pointer is read once here, so context.sinks has to be filled before the stream is
// constructed. A channel outside 1..16 gets no sink.
LiveStream::LiveStream(int channel, net::TcpSocket& socket, const LiveStreamContext& context)
    : m_channel(channel), m_socket(socket), m_context(context),
      m_sink(channel >= 1 && channel <= 16 ? context.sinks[static_cast<size_t>(channel)] : nullptr)
{
}

// The order matters: the flag makes the end count as a stop, the shutdown frees a thread blocked
// in receive, and only then can join return.
LiveStream::~LiveStream()
{
    requestStop();
    shutdown();
    join();
}

void LiveStream::start()
{
    // To be called once: assigning to a std::thread that is still joinable terminates the program.
    m_thread = std::thread([this] { run(); });
}

// The stream thread sends a request only after a block has come in, so the first one has to come
// from a caller.
bool LiveStream::requestBlock()
{
    return m_socket.sendAll(NEXT_LIVE_BLOCK) == net::NetResult::ok;
}

void LiveStream::requestStop()
{
    {
        // Setting the flag under the mutex keeps it from falling between pauseUntil's test and its
        // sleep, where the notification would be lost and the pause would run to its full length.
        std::lock_guard lock(m_pauseMutex);
        m_stop.store(true);
    }
    m_pauseWake.notify_all();
}

void LiveStream::shutdown()
{
    m_socket.shutdown();
}

void LiveStream::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool LiveStream::pauseUntil(std::chrono::steady_clock::time_point due)
{
    std::unique_lock lock(m_pauseMutex);
    // A due time already past returns at once, so a late stream catches up without sleeping; the
    // predicate ignores spurious wakeups.
    m_pauseWake.wait_until(lock, due, [this] { return m_stop.load(); });
    return !m_stop.load();
}

void LiveStream::run()
{
    char name[16];
    std::snprintf(name, sizeof name, "live-ch%02d", m_channel);
    pthread_setname_np(pthread_self(), name);

    StreamEnd end = StreamThread();
    // Read once so that the reason and the listener call below agree. A stop shuts the socket
    // down, which StreamThread sees as Closed; here it becomes Stopped, and the listener is not
    // told.
    const bool stopped = m_stop.load();
    if (stopped)
        end = StreamEnd::Stopped;
    // Stopped or not: a pane whose stream has ended never keeps a last
    // picture that looks live.
    if (m_sink) {
        m_sink->ShowNoSignal();
        m_sink->Present(ChildOsd{});
    }
    // The reason is stored before the finished flag, so whoever sees finished() true also reads
    // the final reason.
    m_end.store(end);
    m_finished.store(true);
    if (!stopped && m_context.listener) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "channel %d: %s", m_channel, toString(end));
        m_context.listener->streamEnded(m_channel, end, detail);
    }
}

StreamEnd LiveStream::StreamThread()
{
    LiveDecoder decoder;
    if (!decoder.open())
        return StreamEnd::DecoderUnavailable;
    CMPEG4FileIdx index;
    std::vector<uint8_t> buffer(kMaxStreamBlockLength);

    while (!m_stop.load()) {
        std::array<uint8_t, kBlockLengthDigits> digits{};
        if (m_socket.receiveExact(digits) != net::NetResult::ok)
            return StreamEnd::Closed;
        const int32_t length = parseStreamBlockLength(digits);
        if (length <= 0)
            continue; // no block: the next length follows (no request is sent for it)
        if (static_cast<size_t>(length) > buffer.size())
            return StreamEnd::BlockTooLong;
        const std::span<uint8_t> block(buffer.data(), static_cast<size_t>(length));
        if (m_socket.receiveExact(block) != net::NetResult::ok)
            return StreamEnd::Closed;
        // Taken before the request and the parsing, so that their duration does not shift the
        // pacing timeline.
        const auto arrival = std::chrono::steady_clock::now();

        const bool hidden = m_context.session.hidden(m_channel);
        if (m_context.isShown(m_channel) && !hidden && !requestBlock())
            return StreamEnd::SendFailed;
        index.BuildFromBuffer(block.data(), block.size());
        // playBlock reads headers and writes rate bytes at these offsets without a bounds check of
        // its own, so this test has to come first. It applies to hidden channels too.
        if (checkBlockFrames(block, index.GetEntries()) == BlockFrames::Overrun)
            return StreamEnd::FrameOverrun;
        // A channel hidden from the user is never decoded or shown.
        if (hidden)
            continue;
        if (const std::optional<StreamEnd> end = playBlock(block, index, decoder, arrival))
            return *end;
        std::this_thread::yield();
    }
    return StreamEnd::Stopped;
}

std::optional<StreamEnd> LiveStream::playBlock(std::span<uint8_t> block,
                                               const CMPEG4FileIdx& index, LiveDecoder& decoder,
                                               std::chrono::steady_clock::time_point arrival)
{
    const std::vector<FrameIndexEntry>& entries = index.GetEntries();
    // Nothing of a block with an impossible picture size is recorded or shown.
    for (const FrameIndexEntry& entry : entries) {
        const RecordedFrameHeader header = RecordedFrameHeader::parse(block.data() + entry.offset);
        if (!CH264StreamHeaderManager::IsValidPictureSize(header.width, header.height))
            return StreamEnd::BadPictureSize;
    }
    // One copy serves the whole block; a change made in the meantime takes effect with the next
    // block.
    const LiveLocalSettings settings = m_context.localSettings();
    std::chrono::milliseconds interval{0};
    if (!entries.empty()) {
        // The block's first frame sets the pause of all its frames.
        const RecordedFrameHeader first =
            RecordedFrameHeader::parse(block.data() + entries.front().offset);
        const int column = FrameIntervalColumn(first.width, first.height, first.rateDivisor);
        // Multiplied before dividing: at 50 percent a 40 ms interval becomes 40 * 50 / 100 = 20,
        // while 50 / 100 alone would be 0 in integers.
        interval = std::chrono::milliseconds(frameIntervalMs(first.videoStandard, column) *
                                             m_context.timing.pacingPercent / 100);
    }
    // This overwrites the divisor in the block itself, so it has to follow the interval
    // calculation above, which needs the received value, and precede record, which writes the
    // changed bytes to the file.
    if (settings.viewFrame == "0") {
        // Without full frames a reader paces the recorded frames by their stamps.
        for (const FrameIndexEntry& entry : entries)
            block[entry.offset + kRateDivisorByte] = RecordedFrameHeader::VARIABLE_RATE_DIVISOR;
    }
    // Recording comes before the paced loop, so a stop in the middle of the block does not cut the
    // recorded data short.
    record(block, index);

    const int osdMode = liveOsdMode(settings.osd);
    const bool utc = stampsAreUtc(m_context.session.dvrVersion);
    m_pacer.startBlock(arrival, static_cast<int>(entries.size()), interval);
    for (const FrameIndexEntry& entry : entries) {
        const RecordedFrameHeader header = RecordedFrameHeader::parse(block.data() + entry.offset);
        // A frame without a stamp keeps the caption of the frame before it, even across blocks,
        // since m_captionText is a member.
        if (header.seconds != 0) {
            std::string title;
            if (m_context.source && osdMode >= 4)
                title = cameraTitleText(m_context.source->cameraTitle(m_channel));
            m_captionText = liveCaptionText(osdMode, title, captionTimeText(header.seconds, utc));
        }
        const std::span<const uint8_t> payload(
            block.data() + entry.offset + RecordedFrameHeader::SIZE, entry.length);
        const LiveDecodeResult decoded = decoder.Decode(header.width, header.height, payload);
        if (decoded == LiveDecodeResult::BadSize)
            return StreamEnd::BadPictureSize;
        if (decoded == LiveDecodeResult::Picture && m_sink) {
            LivePicture picture = decoder.picture();
            picture.arrival = &entry == &entries.front() ? arrival : std::chrono::steady_clock::time_point{};
            m_sink->PutFrame(picture);
        }
        // The pause also runs for a frame that gave no picture, so the timeline advances by frames
        // and not by decoded pictures. A stop leaves before Present; run then puts up the
        // no-signal picture.
        if (!pauseUntil(m_pacer.next(std::chrono::steady_clock::now(), interval)))
            return StreamEnd::Stopped;
        if (m_sink) {
            LiveCaptionInput caption;
            caption.osdMode = osdMode;
            caption.channel = m_channel;
            caption.text = m_captionText;
            caption.layout = m_context.layout.load();
            caption.fontColor = settings.fontColor;
            caption.eventIcons = m_context.source ? m_context.source->eventIcon(m_channel) : 0;
            m_sink->Present(liveCaption(caption));
        }
    }
    return std::nullopt;
}

void LiveStream::record(std::span<const uint8_t> block, const CMPEG4FileIdx& index)
{
    if (!m_context.recorder || !m_context.isShown(m_channel))
        return;
    const RecordWrite result = m_context.recorder->WriteBlock(m_channel, block, index.GetEntries());
    // A failure is reported when it differs from the previous result: a full file met by 500
    // blocks in a row gives one call, while a failure after a successful write is reported again.
    // The stream plays on in either case.
    if (isFailure(result) && result != m_lastWrite && m_context.listener)
        m_context.listener->recordWriteFailed(m_channel, result);
    m_lastWrite = result;
}

} // namespace dvr
