/*
 * Turns the player's controls into values that the decode threads pick up. The transport calls
 * store play states, speeds and step requests in the atomics of the DecodeChannel objects, and the
 * threads act on them in their own time, so these calls return without waiting. Replacing a file
 * does need the thread's consent: hold, detach or attach, then release. Calls that take a channel
 * number look it up through Channel() and fall back to a neutral result when there is no such
 * channel.
 */
#include "player/core/PlaybackEngine.h"

#include "player/core/DecodeChannel.h"
#include "player/core/PlaybackAdvance.h"

namespace dvr::player {

// Without a clock in the options, m_clock points at the engine's own member. The pointer stays
// valid because the engine can be neither copied nor assigned.
PlaybackEngine::PlaybackEngine(PlaybackEngineOptions options)
    : m_options(options), m_clock(options.clock ? options.clock : &m_systemClock)
{
    // Entry 0 stays null, so loops that index m_channels directly must start at 1.
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        m_channels[ch] = std::make_unique<DecodeChannel>(*this, ch, m_options.sinks[ch]);
}

PlaybackEngine::~PlaybackEngine()
{
    Shutdown();
}

void PlaybackEngine::Start()
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        m_channels[ch]->Start();
}

void PlaybackEngine::Shutdown()
{
    // Ask all first, so that the 16 threads wind down together, then join.
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        m_channels[ch]->Stop();
}

bool PlaybackEngine::IsRunning() const
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        if (m_channels[ch]->IsRunning())
            return true;
    }
    return false;
}

DecodeChannel* PlaybackEngine::Channel(int channel) const
{
    return isValidChannel(channel) ? m_channels[channel].get() : nullptr;
}

HoldResult PlaybackEngine::HoldChannel(int channel)
{
    DecodeChannel* c = Channel(channel);
    // An invalid channel number also reports Busy, so Busy alone does not prove that a thread
    // failed to answer.
    return c && c->Hold(m_options.holdTimeout) ? HoldResult::Held : HoldResult::Busy;
}

std::array<HoldResult, CHANNEL_COUNT + 1> PlaybackEngine::HoldAllChannels()
{
    std::array<DecodeChannel::HoldTicket, CHANNEL_COUNT + 1> tickets{};
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        tickets[ch] = m_channels[ch]->RequestHold();
    // One deadline, taken after the requests are out, covers all the waits: with a 3000 ms
    // timeout, 16 silent channels cost about 3 seconds together, not 48.
    const auto deadline = std::chrono::steady_clock::now() + m_options.holdTimeout;
    // Value-initialized, so the unused entry 0 reads Held; callers must look from index 1.
    std::array<HoldResult, CHANNEL_COUNT + 1> results{};
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        results[ch] =
            m_channels[ch]->WaitHold(tickets[ch], deadline) ? HoldResult::Held : HoldResult::Busy;
    return results;
}

void PlaybackEngine::ReleaseChannel(int channel)
{
    if (DecodeChannel* c = Channel(channel))
        c->Release();
}

bool PlaybackEngine::IsHeld(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c && c->IsHeld();
}

// The media is taken by value: the caller has given it up even when the result is BadChannel or
// NotHeld.
AttachResult PlaybackEngine::AttachChannel(int channel, std::unique_ptr<ChannelMedia> media)
{
    DecodeChannel* c = Channel(channel);
    if (!c)
        return AttachResult::BadChannel;
    return c->AttachMedia(std::move(media)) ? AttachResult::Attached : AttachResult::NotHeld;
}

std::unique_ptr<ChannelMedia> PlaybackEngine::DetachChannel(int channel)
{
    DecodeChannel* c = Channel(channel);
    return c ? c->TakeMedia() : nullptr;
}

std::vector<int> PlaybackEngine::CloseAllChannels()
{
    std::vector<int> busy;
    const auto holds = HoldAllChannels();
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        if (holds[ch] == HoldResult::Busy) {
            // A busy channel is neither detached nor released here, because no hold was obtained
            // for it.
            busy.push_back(ch);
            continue;
        }
        // Dropping the returned pointer destroys the media, and this must happen before the
        // release, while the thread is still held off the file.
        DetachChannel(ch);
        ReleaseChannel(ch);
    }
    return busy;
}

bool PlaybackEngine::HasMedia(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c && c->Media() != nullptr;
}

int64_t PlaybackEngine::FrameCount(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    // Reads the count kept in the control values, not the index itself, so it does not touch media
    // that the UI thread may be swapping.
    return c ? c->Control().frameCount.load() : 0;
}

void PlaybackEngine::ResetChannelPosition(int channel)
{
    if (DecodeChannel* c = Channel(channel)) {
        c->Control().framePos = 0;
        c->Control().lastFramePos = 0;
    }
}

void PlaybackEngine::SetChannelState(int channel, ChannelState state)
{
    if (DecodeChannel* c = Channel(channel))
        c->Control().playState = static_cast<int>(state);
}

void PlaybackEngine::SetFilesOpened(bool opened)
{
    m_filesOpened = opened;
}

bool PlaybackEngine::FilesOpened() const
{
    return m_filesOpened;
}

void PlaybackEngine::SetAllStates(ChannelState state)
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        m_channels[ch]->Control().playState = static_cast<int>(state);
}

// Adds to each channel's own speed, so differences between channels survive; Play() and
// StopChannels() are what bring them back to the same value.
void PlaybackEngine::AddToAllSpeeds(int delta)
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch)
        m_channels[ch]->Control().speed += delta;
}

bool PlaybackEngine::Play()
{
    if (!m_filesOpened)
        return false;
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        ChannelControl& c = m_channels[ch]->Control();
        c.playState = static_cast<int>(ChannelState::Play);
        c.speed = NORMAL_SPEED;
    }
    return true;
}

// Only the states change. Speeds stay, so a later >> or << counts on from the speed before the
// pause.
bool PlaybackEngine::Pause()
{
    if (!m_filesOpened)
        return false;
    SetAllStates(ChannelState::Pause);
    return true;
}

bool PlaybackEngine::Stop()
{
    if (!m_filesOpened)
        return false;
    StopChannels();
    return true;
}

void PlaybackEngine::StopChannels()
{
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        ChannelControl& c = m_channels[ch]->Control();
        c.playState = static_cast<int>(ChannelState::Stop);
        c.speed = NORMAL_SPEED;
    }
    m_timeBarPosition = 0;
}

void PlaybackEngine::StopFromDecodeThread(int channel)
{
    StopChannels();
    // Runs on the decode thread, after the stop values are stored, so a listener that reacts at
    // once does not find the states from before the stop.
    if (m_options.listener)
        m_options.listener->OnPlaybackStopped(channel);
}

bool PlaybackEngine::RequestStep(int direction)
{
    if (!m_filesOpened)
        return false;
    for (int ch = 1; ch <= CHANNEL_COUNT; ++ch) {
        ChannelControl& c = m_channels[ch]->Control();
        // A channel still busy with an earlier step is in Play too, so a second step asked for too
        // soon is dropped for it.
        if (c.playState == static_cast<int>(ChannelState::Play))
            continue;
        // The request and its direction go in before the state: a thread that sees Play set here
        // also finds the step. The other way round it could start ordinary playback.
        c.stepRequest = 1;
        c.stepDirection = direction;
        c.playState = static_cast<int>(ChannelState::Play);
    }
    return true;
}

bool PlaybackEngine::StepForward()
{
    return RequestStep(0);
}

bool PlaybackEngine::StepBackward()
{
    return RequestStep(1);
}

SpeedChange PlaybackEngine::ChangeFastSpeed(int delta)
{
    SpeedChange r;
    if (!m_filesOpened)
        return r;
    r.applied = true;
    SetAllStates(ChannelState::Pause);
    ChannelControl& first = m_channels[1]->Control();
    // Channel 1 alone decides whether there is room; the others move with it whatever their own
    // speed. At the limit nothing is added, but the channels still go back to Play below.
    const bool room = delta > 0 ? first.speed < MAX_FAST_SPEED : first.speed > MIN_FAST_SPEED;
    if (room) {
        AddToAllSpeeds(delta);
        r.changed = true;
        const ChannelMedia* media = m_channels[1]->Media();
        const int64_t n = FrameCount(1);
        // The jump needs the new speed: going from 1 to 2 jumps, going from 0 to 1 does not. The
        // position check keeps the search inside the index.
        if (delta > 0 && first.speed > 1 && media && first.framePos < n) {
            const KeyFrames keys{n, [media](int64_t i) {
                                     return media->index.IsKeyFrame(static_cast<std::size_t>(i));
                                 }};
            first.framePos = keys.AtOrAfter(first.framePos);
        }
    }
    r.speed = first.speed;
    // At speed 0 the channels stay paused. From 1, the first << gives 0 and pauses; the second
    // gives -1 and plays backward.
    if (r.speed != 0)
        SetAllStates(ChannelState::Play);
    return r;
}

SpeedChange PlaybackEngine::FastForward()
{
    return ChangeFastSpeed(1);
}

SpeedChange PlaybackEngine::FastBackward()
{
    return ChangeFastSpeed(-1);
}

// Leaves the play states alone and has no check that could refuse it, so applied and changed are
// set unconditionally.
SpeedChange PlaybackEngine::SpeedUp()
{
    AddToAllSpeeds(1);
    return {true, true, m_channels[1]->Control().speed};
}

SpeedChange PlaybackEngine::SpeedDown()
{
    AddToAllSpeeds(-1);
    return {true, true, m_channels[1]->Control().speed};
}

void PlaybackEngine::SetTimeBarPosition(int64_t position)
{
    m_timeBarPosition = position;
}

int64_t PlaybackEngine::TimeBarPosition() const
{
    return m_timeBarPosition;
}

ChannelState PlaybackEngine::State(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    if (!c)
        return ChannelState::Pause;
    // playState can also hold kStopPassState, which callers are shown as Stop. Loading once keeps
    // the test and the cast on the same value.
    const int state = c->Control().playState.load();
    return state == kStopPassState ? ChannelState::Stop : static_cast<ChannelState>(state);
}

int PlaybackEngine::Speed(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c ? c->Control().speed.load() : NORMAL_SPEED;
}

int64_t PlaybackEngine::FramePosition(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c ? c->Control().framePos.load() : 0;
}

int64_t PlaybackEngine::LastFramePosition(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c ? c->Control().lastFramePos.load() : 0;
}

int PlaybackEngine::FrameIntervalMs(int channel) const
{
    const DecodeChannel* c = Channel(channel);
    return c ? c->Control().frameInterval.load() : DEFAULT_FRAME_INTERVAL_MS;
}

void PlaybackEngine::SetOsdMode(OsdMode mode)
{
    m_osdMode = static_cast<int>(mode);
}

void PlaybackEngine::SetFontColor(int colorIndex)
{
    m_fontColor = colorIndex;
}

void PlaybackEngine::SetLayout(int layout)
{
    m_layout = layout;
}

void PlaybackEngine::SetSingleFile(bool singleFile)
{
    m_singleFile = singleFile;
}

bool PlaybackEngine::SingleFile() const
{
    return m_singleFile;
}

void PlaybackEngine::SetAudioPacing(bool running, uint32_t recordSeconds)
{
    // The seconds go in before the flag, so a decode thread that sees the audio start does not
    // pair it with seconds from an earlier run.
    m_audioSeconds = recordSeconds;
    m_audioRunning = running;
}

uint32_t PlaybackEngine::VideoTime() const
{
    return m_videoTime;
}

} // namespace dvr::player
