#include "player/core/PlayerAudio.h"

#include "platform/bytes/Bytes.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

namespace dvr::player {

namespace {

// How long the thread waits between its looks while channel 1 does not play.
constexpr std::chrono::milliseconds kIdlePause{2};
// One look of the wait for the output to take blocks.
constexpr std::chrono::milliseconds kDrainSlice{10};
// Sound one block holds.
constexpr std::chrono::milliseconds kBlockDuration{16};

} // namespace

PlayerAudio::PlayerAudio(AudioVideoLink& video, SpeakerMixer* mixer)
    : m_video(video), m_volume(mixer), m_queue(kQueueBlocks)
{
    m_soundOut.SetBitsPerSample(16);
    m_soundOut.SetChannels(1);
    m_soundOut.SetSamplesPerSec(8000);
    m_soundOut.SetBufferSamples(kPlaybackBufferSamples);
    m_soundOut.SetReportErrors(true);
    m_soundOut.SetCallback(&PlayerAudio::SoundOutCallback, this);
}

PlayerAudio::~PlayerAudio()
{
    Stop();
}

void PlayerAudio::SetAudioFile(std::optional<AudioCompanion> audio)
{
    Stop();
    m_audioInfo.reset();
    if (audio)
        m_audioInfo = FileInfo{audio->path, audio->recordCount};
    m_audioFile = audio ? std::move(audio->file) : FileHandle();
    m_audioRecordCount = audio && m_audioFile.isOpen() ? audio->recordCount : 0;
    m_haveCurrent.store(false);
}

AudioStart PlayerAudio::StartOrSeek()
{
    if (m_audioRunning.load() == 1) {
        m_audioSeek.store(1);
        return AudioStart::Reseek;
    }
    if (m_audioRecordCount == 0)
        return AudioStart::NoSound;
    // The last thread ended by itself at the end of the file.
    if (m_thread.joinable())
        m_thread.join();
    m_audioRunning.store(1);
    m_thread = std::thread(&PlayerAudio::AudioThread, this);
    return AudioStart::Started;
}

void PlayerAudio::RequestSeek()
{
    if (m_audioRunning.load() == 1)
        m_audioSeek.store(1);
}

void PlayerAudio::Stop()
{
    {
        std::lock_guard lock(m_wakeMutex);
        m_audioRunning.store(0);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_soundOut.Stop();
    m_queue.Clear();
}

std::optional<PlayerAudio::RecordPosition> PlayerAudio::CurrentRecord() const
{
    if (!m_haveCurrent.load())
        return std::nullopt;
    return RecordPosition{m_currentIndex.load(), m_currentSeconds.load()};
}

void PlayerAudio::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_wakeMutex);
    m_wake.wait_for(lock, duration, [this] { return m_audioRunning.load() != 1; });
}

void PlayerAudio::AudioThread()
{
    pthread_setname_np(pthread_self(), "player-audio");
    m_audioSeek.store(0);
    uint64_t next = 0;
    uint32_t lastSeconds = 0;
    std::vector<int16_t> samples(AudioRecord::kSamples);
    std::vector<uint8_t> block(kBlockBytes);

    while (m_audioRunning.load() == 1) {
        if (!m_video.ChannelOnePlaysAtNormalSpeed()) {
            // Paused, stopped, fast or backward: silence until it plays normally.
            m_soundOut.Stop();
            m_queue.Clear();
            Pause(kIdlePause);
            continue;
        }
        const std::optional<FoundAudioRecord> found = NextRecord(next);
        if (!found)
            break; // the end of the file
        m_currentIndex.store(found->index);
        m_currentSeconds.store(found->record.seconds);
        m_haveCurrent.store(true);
        lastSeconds = found->record.seconds;
        m_video.SetAudioPacing(true, lastSeconds);
        QueueRecord(found->record, samples, block);
        if (m_queue.Count() >= kStartBlocks) {
            m_soundOut.Start(); // nothing while it plays
            WaitForDrain();
        }
    }

    m_soundOut.Stop();
    m_queue.Clear();
    m_video.SetAudioPacing(false, lastSeconds);
    m_audioRunning.store(0);
}

std::optional<FoundAudioRecord> PlayerAudio::NextRecord(uint64_t& next)
{
    if (m_audioSeek.exchange(0) == 1) {
        m_queue.Clear();
        m_soundOut.Stop();
        const uint64_t start =
            AudioSeekStart(m_audioRecordCount, m_video.ChannelOneFramePosition(),
                           m_video.ChannelOneFrameCount());
        std::optional<FoundAudioRecord> found =
            FindAudioRecordAfter(m_audioFile, start, m_video.VideoTime());
        // The record found plays now; the next read takes the one after it.
        if (found)
            next = found->index + 1;
        return found;
    }
    std::optional<AudioRecord> record = ReadAudioRecord(m_audioFile, next);
    if (!record)
        return std::nullopt;
    return FoundAudioRecord{next++, *record};
}

void PlayerAudio::QueueRecord(const AudioRecord& record, std::vector<int16_t>& samples,
                              std::vector<uint8_t>& block)
{
    const int32_t decoded =
        m_coder.Decode(record.codes.data(), static_cast<int32_t>(record.codes.size()),
                       samples.data(), static_cast<int32_t>(samples.size()));
    if (decoded != AudioRecord::kSamples)
        return;
    for (size_t i = 0; i < samples.size(); ++i)
        putLE16(&block[2 * i], static_cast<uint16_t>(samples[i]));
    m_queue.Append(block);
}

void PlayerAudio::WaitForDrain()
{
    const auto queued = static_cast<int64_t>(m_queue.Count());
    const auto limit = std::chrono::steady_clock::now() + kBlockDuration * queued + kDrainGrace;
    while (m_audioRunning.load() == 1 && !m_queue.WaitForCountAtMost(kRefillBlocks, kDrainSlice)) {
        if (std::chrono::steady_clock::now() > limit) {
            // The output takes nothing (no device, or it failed): this sound
            // cannot be heard; the thread reads on.
            m_queue.Clear();
            return;
        }
    }
}

int PlayerAudio::SoundOutCallback(CBuffer* buffer, void* user)
{
    auto* self = static_cast<PlayerAudio*>(user);
    const int32_t capacity = buffer->GetLength();
    const int32_t length = self->m_queue.PopInto(buffer->GetData(), capacity);
    if (length > 0) {
        buffer->SetLength(length);
    } else if (buffer->GetData() && capacity > 0) {
        // An empty queue plays silence: a length of 0 would take this buffer
        // out of circulation, and after six of them the sound would be gone
        // until the next start.
        const int32_t silence = std::min(kSilenceBytes, capacity);
        std::memset(buffer->GetData(), 0, static_cast<size_t>(silence));
        buffer->SetLength(silence);
    } else {
        buffer->SetLength(0);
    }
    return 1;
}

} // namespace dvr::player
