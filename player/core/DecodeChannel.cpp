/*
 * Runs the thread that reads a channel's frames through the file's index, paces them, decodes the
 * H.264 data and gives pictures with captions to the sink. Other threads steer it through the
 * atomics in m_control, which it also writes as playback advances. Media changes hands by a
 * handshake: RequestHold and WaitHold, then AttachMedia or TakeMedia, then Release. ThreadMain
 * chooses a hold, pause, stop or play pass; PlayPass leads a frame through DecodeFrame, DecodeUnit
 * and HandOver and then stores the next position. What lasts between passes sits in the Workspace,
 * which needs no lock.
 */
#include "player/core/DecodeChannel.h"

#include "media/CH264StreamHeaderManager.h"
#include "media/RecordedFrameHeader.h"
#include "player/core/PlaybackAdvance.h"
#include "player/core/PlaybackEngine.h"
#include "player/core/PlaybackPacing.h"
#include "player/core/PlayerH264Decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace dvr::player {

namespace {

using namespace std::chrono_literals;

constexpr auto IDLE_WAIT = 10ms;
// The decode thread leaves frames of this payload length or more undecoded,
// and pictures larger than 1920 x 1080.
constexpr uint32_t MAX_DECODED_PAYLOAD = 0x20000;
constexpr int MAX_DECODED_WIDTH = 1920;
constexpr int MAX_DECODED_HEIGHT = 1080;
// The wait of a channel of a folder that reached its end before it rewinds.
constexpr int64_t FOLDER_REWIND_WAIT_MS = 50;

// The strict length limit also keeps DecodeUnit's read inside the payload buffer of
// MAX_DECODED_PAYLOAD bytes: 131071 passes, 131072 does not. DecodeUnit has no check of its own,
// so its callers must ask here first.
bool isDecodableSize(const RecordedFrameHeader& h, uint32_t length)
{
    return length < MAX_DECODED_PAYLOAD && h.width <= MAX_DECODED_WIDTH &&
           h.height <= MAX_DECODED_HEIGHT &&
           CH264StreamHeaderManager::IsValidPictureSize(h.width, h.height);
}

} // namespace

// What the decode thread keeps between passes: created once when it starts.
struct DecodeChannel::Workspace {
    PlayerH264Decoder decoder;
    CH264StreamHeaderManager headerManager;
    std::vector<uint8_t> payload = std::vector<uint8_t>(MAX_DECODED_PAYLOAD);
    std::vector<uint8_t> parameterSets =
        std::vector<uint8_t>(CH264StreamHeaderManager::kMaxHeaderBytes);
    std::vector<uint8_t> luma; // the deinterlaced copy, sized for the picture
    bool lumaValid = false;    // luma holds the decoder's last picture

    int parameterWidth = 0; // size of the parameter sets sent last; 0 none
    int parameterHeight = 0;
    int64_t decodedPos = -1;  // the frame the decoder took last
    bool havePicture = false; // the decoder's last picture is that frame's

    // While nonzero, PlayPass treats its frame as hidden: it may be decoded but is neither handed
    // over nor presented.
    int64_t backTarget = 0;
    // Set by the stop pass so that PlayPass pauses after one frame; a pause seen first clears it.
    bool stopThenPause = false;
    int64_t tickMs = 0;
    FrameStamp previousStamp;
    std::string timeText;
    uint32_t headerChannel = 0;
    uint64_t mediaGeneration = 0;

    RecordedFrameHeader header; // of the frame of this pass

    // A new file: nothing decoded yet that its frames could follow.
    void Restart()
    {
        // With -1 here frame 0 counts as the next in sequence, and DecodeFrame takes it without a
        // catch-up. The size of the parameter sets is kept, so a new file of the same picture size
        // goes on with the sets already sent.
        decodedPos = -1;
        havePicture = false;
        lumaValid = false;
        backTarget = 0;
        timeText.clear();
    }
};

DecodeChannel::DecodeChannel(PlaybackEngine& engine, int channel, PlayerVideoSink* sink)
    : m_engine(engine), m_channel(channel), m_sink(sink)
{
}

DecodeChannel::~DecodeChannel()
{
    Stop();
}

void DecodeChannel::Start()
{
    std::lock_guard lock(m_holdMutex);
    if (m_threadRunning)
        return;
    // The flag goes up before the thread exists, so a hold requested right afterwards waits for
    // the thread's answer instead of acknowledging itself.
    m_threadRunning = true;
    m_thread = std::jthread([this](std::stop_token stop) { ThreadMain(stop); });
}

void DecodeChannel::Stop()
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop(); // wakes the condition waits and the pacing sleeps
    m_thread.join();
    // Locked only after the join: the thread takes this mutex in its hold and idle waits, so
    // joining with it held could deadlock. The notify ends waits in WaitHold, whose condition
    // accepts a thread that is gone.
    std::lock_guard lock(m_holdMutex);
    m_threadRunning = false;
    m_holdCv.notify_all();
}

bool DecodeChannel::IsRunning() const
{
    std::lock_guard lock(m_holdMutex);
    return m_threadRunning;
}

DecodeChannel::HoldTicket DecodeChannel::RequestHold()
{
    std::lock_guard lock(m_holdMutex);
    HoldTicket ticket;
    ticket.wasRequested = m_holdRequest;
    m_holdRequest = true;
    // A new number outdates earlier acknowledgements: after hold 5, a Release and request 6,
    // IsHeld stays false until the thread has copied the 6. Without a thread nobody could answer,
    // so the request then acknowledges itself.
    ticket.seq = ++m_holdSeq;
    if (!m_threadRunning)
        m_ackSeq = ticket.seq;
    m_holdCv.notify_all();
    return ticket;
}

bool DecodeChannel::WaitHold(const HoldTicket& ticket,
                             std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_holdMutex);
    // Only an acknowledgement given after this request counts: the thread
    // copies m_holdSeq when it holds, under this mutex.
    if (m_holdCv.wait_until(lock, deadline,
                            [&] { return m_ackSeq >= ticket.seq || !m_threadRunning; }))
        return true;
    // Only the latest request may be undone. If another came during the wait, m_holdSeq has moved
    // on and that request stays in force.
    if (m_holdSeq == ticket.seq)
        m_holdRequest = ticket.wasRequested; // leave the channel as it was
    return false;
}

bool DecodeChannel::Hold(std::chrono::milliseconds timeout)
{
    return WaitHold(RequestHold(), std::chrono::steady_clock::now() + timeout);
}

void DecodeChannel::Release()
{
    std::lock_guard lock(m_holdMutex);
    m_holdRequest = false;
    m_holdCv.notify_all();
}

bool DecodeChannel::IsHeld() const
{
    std::lock_guard lock(m_holdMutex);
    // A new channel has the request set and both numbers at 0, so it counts as held and takes
    // media before its first Release.
    return m_holdRequest && (m_ackSeq == m_holdSeq || !m_threadRunning);
}

bool DecodeChannel::AttachMedia(std::unique_ptr<ChannelMedia> media)
{
    if (!IsHeld())
        return false;
    // The thread cannot get past HoldPass now, so the pointer can change without a lock. The new
    // generation makes the next play pass call Restart.
    m_media = std::move(media);
    m_control.frameCount = m_media ? static_cast<int64_t>(m_media->index.GetFrameCount()) : 0;
    ++m_mediaGeneration;
    return true;
}

std::unique_ptr<ChannelMedia> DecodeChannel::TakeMedia()
{
    if (!IsHeld())
        return nullptr;
    m_control.frameCount = 0;
    ++m_mediaGeneration;
    return std::move(m_media);
}

void DecodeChannel::ThreadMain(std::stop_token stop)
{
    // Linux takes thread names of up to 15 characters plus the terminator, and snprintf cuts the
    // text to that.
    char name[16];
    std::snprintf(name, sizeof name, "decode-%02d", m_channel);
    pthread_setname_np(pthread_self(), name);

    auto ws = std::make_unique<Workspace>();
    ws->tickMs = m_engine.m_clock->NowMs();
    while (!stop.stop_requested()) {
        // The hold check comes before the others, so that after an acknowledgement no pass touches
        // m_media until the release.
        if (HoldPass(stop))
            continue;
        const auto state = static_cast<ChannelState>(m_control.playState.load());
        if (state == ChannelState::Pause) {
            IdleWait(stop);
            ws->stopThenPause = false;
            continue;
        }
        if (state == ChannelState::Stop) {
            int expected = static_cast<int>(ChannelState::Stop);
            // The exchange fails when a command replaced Stop since the load; that command then
            // wins and framePos is left alone. On success the next round finds kStopPassState and
            // runs a play pass from frame 0.
            if (m_control.playState.compare_exchange_strong(expected, kStopPassState)) {
                ws->stopThenPause = true;
                m_control.framePos = 0;
            }
            continue;
        }
        PlayPass(stop, *ws);
    }
}

bool DecodeChannel::HoldPass(std::stop_token stop)
{
    std::unique_lock lock(m_holdMutex);
    if (!m_holdRequest)
        return false;
    // This point lies between passes, so the acknowledgement also tells the requester that no
    // frame is being read or decoded.
    if (m_ackSeq != m_holdSeq) {
        m_ackSeq = m_holdSeq;
        m_holdCv.notify_all();
    }
    // The result is true even when a release ended the wait, which sends ThreadMain round to check
    // stop and hold again before it plays.
    m_holdCv.wait_for(lock, stop, IDLE_WAIT, [&] { return !m_holdRequest; });
    return true;
}

void DecodeChannel::IdleWait(std::stop_token stop)
{
    std::unique_lock lock(m_holdMutex);
    // A hold ends this wait early; a changed play state does not and is noticed after about 10 ms
    // at most.
    m_holdCv.wait_for(lock, stop, IDLE_WAIT, [&] { return m_holdRequest; });
}

void DecodeChannel::PlayPass(std::stop_token stop, Workspace& ws)
{
    ChannelControl& c = m_control;
    PlaybackClock& clock = *m_engine.m_clock;
    const uint64_t generation = m_mediaGeneration.load();
    if (generation != ws.mediaGeneration) {
        ws.mediaGeneration = generation;
        ws.Restart();
    }
    ChannelMedia* media = m_media.get();
    const int64_t n = media ? static_cast<int64_t>(media->index.GetFrameCount()) : 0;
    if (n == 0) {
        // No file, or a file in which no frame was found: nothing to play.
        if (m_sink) {
            m_sink->ShowNoSignal();
            m_sink->Present(ChildOsd{});
        }
        // Pausing makes ThreadMain idle between passes instead of repeating the no-signal output
        // without a break.
        c.playState = static_cast<int>(ChannelState::Pause);
        return;
    }
    const CMPEG4FileIdx& index = media->index;
    const KeyFrames keys{
        n, [&index](int64_t i) { return index.IsKeyFrame(static_cast<std::size_t>(i)); }};

    // A step starts from the frame shown last, since framePos has usually been advanced past it
    // already.
    if (c.stepRequest == 1) {
        const StepTarget t =
            ApplyStepRequest(c.stepDirection == 1, c.lastFramePos, ws.backTarget, keys);
        c.framePos = t.framePos;
        ws.backTarget = t.backTarget;
    }
    int64_t pos = std::max<int64_t>(c.framePos.load(), 0);
    if (pos >= n) {
        EndOfFile(stop, ws);
        return;
    }

    // The frame header, through the index.
    const uint32_t offset = index.GetFrameOffset(static_cast<std::size_t>(pos));
    const uint32_t length = index.GetFrameLength(static_cast<std::size_t>(pos));
    uint8_t raw[RecordedFrameHeader::SIZE];
    const auto got = media->file.readAt(raw, sizeof raw, offset);
    if (!got || *got != sizeof raw) {
        EndOfFile(stop, ws); // the file is shorter than its index says
        return;
    }
    ws.header = RecordedFrameHeader::parse(raw);
    const RecordedFrameHeader& h = ws.header;
    const bool headerValid = h.hasSync();
    bool picture = false;
    // Fixed before AdvanceBySpeed changes backTarget below, so the whole pass works with one
    // answer.
    const bool hidden = ws.backTarget != 0;

    if (headerValid) {
        if (const auto interval = FrameIntervalMs(h))
            c.frameInterval = *interval;
        m_engine.m_videoTime = h.seconds;
        if (h.seconds != 0) {
            std::string text = CaptionTimeText(h.seconds, media->flags.timeZone);
            if (!text.empty())
                ws.timeText = std::move(text);
        }
        ws.headerChannel = h.channel();

        PacingInput in;
        in.speed = c.speed;
        in.audioRunning = m_engine.m_audioRunning;
        in.audioBehind = m_engine.m_audioSeconds.load() < h.seconds;
        in.framePos = pos;
        in.rateDivisor = h.rateDivisor;
        in.intervalMs = c.frameInterval;
        in.tickMs = ws.tickMs;
        in.nowMs = clock.NowMs();
        in.stamp = {h.seconds, h.microseconds};
        in.previousStamp = ws.previousStamp;
        const PacingDecision d = DecidePacing(in);
        clock.SleepMs(d.sleepMs, stop);
        if (stop.stop_requested())
            return;
        // Read again after the sleep, because in.nowMs dates from before it; the next pass
        // measures from the end of this wait.
        if (d.resetTick)
            ws.tickMs = clock.NowMs();
        if (d.storeStamp)
            ws.previousStamp = in.stamp;

        // A frame outside the limits still goes through pacing, caption and advance; it just
        // yields no picture.
        if (isDecodableSize(h, length))
            picture = DecodeFrame(stop, ws, pos, keys, hidden);
        // A stop can cut the catch-up in DecodeFrame short, leaving a picture decoded without the
        // frames it depends on, so it is not shown.
        if (stop.stop_requested())
            return;
    }

    if (!hidden) {
        // Hidden passes leave this alone, so it stays the frame on show, from which the next step
        // counts.
        c.lastFramePos = pos;
        if (picture)
            HandOver(ws);
        // Presents without a new picture too, so the caption keeps up over frames that were not
        // decoded.
        if (m_sink) {
            CaptionInput caption;
            caption.mode = static_cast<OsdMode>(m_engine.m_osdMode.load());
            caption.fontColor = m_engine.m_fontColor;
            caption.layout = m_engine.m_layout;
            caption.headerChannel = ws.headerChannel;
            caption.timeText = ws.timeText;
            m_sink->Present(BuildCaption(caption));
        }
    }

    const int speed = c.speed;
    const AdvanceResult r = AdvanceBySpeed(speed, c.stepDirection == 1, pos, ws.backTarget, keys);
    c.framePos = r.framePos;
    ws.backTarget = r.backTarget;
    clock.SleepMs(r.waitMs, stop);
    // EndOfFile must run after the result is stored, since it replaces position and backTarget
    // with those of a rewound file.
    if (r.end == AdvanceEnd::EndOfFile) {
        EndOfFile(stop, ws);
    } else if (r.end == AdvanceEnd::StartOfFile) {
        m_engine.StopFromDecodeThread(m_channel);
        c.playState = static_cast<int>(ChannelState::Stop);
        c.speed = NORMAL_SPEED;
        ws.backTarget = 0;
    }

    if (ws.stopThenPause) {
        // The stop pass is over: it showed frame 0 and the channel waits there,
        // unless a command came meanwhile (a PLAY pressed during the pass plays on).
        ws.stopThenPause = false;
        int expected = kStopPassState;
        c.playState.compare_exchange_strong(expected, static_cast<int>(ChannelState::Pause));
    }
    // A forward step is done after one pass. A backward step may need several hidden passes and
    // ends only when backTarget is back at 0.
    if (c.stepRequest == 1) {
        if (c.stepDirection == 0) {
            c.stepRequest = 0;
            c.playState = static_cast<int>(ChannelState::Pause);
        } else if (ws.backTarget == 0) {
            c.stepRequest = 0;
            c.stepDirection = 0;
            c.playState = static_cast<int>(ChannelState::Pause);
        }
    }
    if (m_channel == 1 && m_engine.m_singleFile)
        FollowTimeBar(c.framePos);
}

bool DecodeChannel::DecodeFrame(std::stop_token stop, Workspace& ws, int64_t pos,
                                const KeyFrames& keys, bool hidden)
{
    // The same frame again (speed 0): the decoder already holds its picture.
    if (pos == ws.decodedPos)
        return ws.havePicture;
    // A frame that does not follow the last one decoded needs the frames from
    // its key frame, so that the picture shown is the frame's own.
    if (!hidden && pos != ws.decodedPos + 1 && !keys.isKey(pos)) {
        const int64_t key = keys.AtOrBefore(pos);
        // Continues from the decoder's place when that lies between key frame and target. For
        // frame 57 with key frame 40, a decoder at 50 goes on from 51; one at 30 or at 60 starts
        // from 40.
        const int64_t from = ws.decodedPos >= key && ws.decodedPos < pos ? ws.decodedPos + 1 : key;
        // DecodeUnit takes the picture size from ws.header, so the loop overwrites it and the
        // target's header is put back afterwards.
        const RecordedFrameHeader target = ws.header;
        for (int64_t i = from; i < pos && !stop.stop_requested(); ++i) {
            const ChannelMedia& media = *m_media;
            uint8_t raw[RecordedFrameHeader::SIZE];
            const auto got = media.file.readAt(
                raw, sizeof raw, media.index.GetFrameOffset(static_cast<std::size_t>(i)));
            // A short read ends only the catch-up; the target itself is still tried.
            if (!got || *got != sizeof raw)
                break;
            ws.header = RecordedFrameHeader::parse(raw);
            if (ws.header.hasSync() &&
                isDecodableSize(ws.header, media.index.GetFrameLength(static_cast<std::size_t>(i))))
                DecodeUnit(ws, i);
        }
        ws.header = target;
    }
    return DecodeUnit(ws, pos);
}

bool DecodeChannel::DecodeUnit(Workspace& ws, int64_t pos)
{
    const ChannelMedia& media = *m_media;
    const RecordedFrameHeader& h = ws.header;
    const uint32_t length = media.index.GetFrameLength(static_cast<std::size_t>(pos));
    // Widened before the addition, because a 32-bit offset near 4 GiB plus the header size would
    // wrap round to the start of the file.
    const uint64_t at = uint64_t{media.index.GetFrameOffset(static_cast<std::size_t>(pos))} +
                        RecordedFrameHeader::SIZE;
    // Noted before anything can fail: when the same frame comes again, as at speed 0, DecodeFrame
    // returns the stored failure instead of feeding the decoder twice.
    ws.decodedPos = pos;
    ws.havePicture = false;
    ws.lumaValid = false;
    const auto got = media.file.readAt(ws.payload.data(), length, at);
    if (!got || *got != length)
        return false;

    // The decoder needs matching parameter sets ahead of the first frame of a new size. The size
    // is noted only once MakeHeader has succeeded, so after a failure the next frame tries again.
    if (h.width != ws.parameterWidth || h.height != ws.parameterHeight) {
        std::size_t setLength = 0;
        if (!ws.headerManager.MakeHeader(h.width, h.height, ws.parameterSets.data(),
                                         ws.parameterSets.size(), setLength))
            return false;
        ws.parameterWidth = h.width;
        ws.parameterHeight = h.height;
        ws.decoder.Decode(ws.parameterSets.data(), setLength);
    }
    ws.havePicture = ws.decoder.Decode(ws.payload.data(), length);
    return ws.havePicture;
}

void DecodeChannel::HandOver(Workspace& ws)
{
    const AVFrame* f = ws.decoder.Picture();
    if (!f)
        return;
    const int stride = f->linesize[0];
    const int width = f->width;
    const int height = f->height;
    // This also turns away negative strides, which FFmpeg uses for bottom-up pictures; the copy
    // size below needs a positive one.
    if (stride < width || width <= 0 || height <= 0 || f->linesize[1] <= 0 || f->linesize[2] <= 0)
        return;
    // Deinterlacing works in place, so it gets a copy: the decoder may still predict later frames
    // from its own picture. A frame shown again reuses the finished copy. Whole rows with padding
    // are copied, so a stride of 768 and height 576 take 442368 bytes.
    if (!ws.lumaValid) {
        const std::size_t bytes =
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        if (ws.luma.size() < bytes)
            ws.luma.resize(bytes);
        std::memcpy(ws.luma.data(), f->data[0], bytes);
        if (m_engine.m_options.deinterlace)
            m_engine.m_options.deinterlace(stride, height, ws.luma.data());
        ws.lumaValid = true;
    }
    if (!m_sink)
        return;
    // The luma pointer leads into ws.luma, which the next picture overwrites, while chroma comes
    // straight from the decoder's frame without a copy.
    PlayerPicture p;
    p.y = ws.luma.data();
    p.u = f->data[1];
    p.v = f->data[2];
    p.yStride = stride;
    p.uStride = f->linesize[1];
    p.vStride = f->linesize[2];
    p.width = width;
    p.height = height;
    m_sink->PutYV12(p);
}

void DecodeChannel::EndOfFile(std::stop_token stop, Workspace& ws)
{
    ChannelControl& c = m_control;
    c.framePos = 0;
    // ThreadMain turns this Stop into a stop pass, so the channel shows frame 0 and pauses there
    // unless a command comes first.
    c.playState = static_cast<int>(ChannelState::Stop);
    c.speed = NORMAL_SPEED;
    ws.backTarget = 0;
    if (m_engine.m_singleFile) {
        m_engine.StopFromDecodeThread(m_channel);
    } else {
        m_engine.m_clock->SleepMs(FOLDER_REWIND_WAIT_MS, stop);
        // Written again because another thread may have set a position during the wait.
        c.framePos = 0;
    }
}

void DecodeChannel::FollowTimeBar(int64_t framePos)
{
    std::atomic<int64_t>& bar = m_engine.m_timeBarPosition;
    int64_t seen = bar.load();
    // Normal play moves one frame per pass, so a larger gap means a drag: with the bar at 100,
    // position 101 just moves the bar on, while a bar at 500 moves playback to 500. At other
    // speeds the bar follows playback.
    if (m_control.speed == NORMAL_SPEED && (seen - framePos > 1 || framePos - seen > 1)) {
        // The thumb was dragged: playback goes on from there.
        m_control.framePos = seen;
        return;
    }
    // A drag between the load and this exchange wins; the next pass takes it.
    if (seen != framePos && !bar.compare_exchange_strong(seen, framePos))
        return;
    // Repeated passes on one frame, as at speed 0, notify the listener once.
    if (framePos != m_lastTimeBarNotified) {
        m_lastTimeBarNotified = framePos;
        if (m_engine.m_options.listener)
            m_engine.m_options.listener->OnTimeBarPosition(framePos);
    }
}

} // namespace dvr::player
