#pragma once
// The file player's sound, without its widgets: the `.g723` file beside
// channel 1's video (FILE only), the audio thread that follows channel 1, the
// queue of decoded blocks, the sound output, and the volume bar and mute box.
//
// The audio thread ("player-audio") reads the file's records in order, decodes
// each (48 bytes of codes, 128 samples) into a 256-byte block and queues it
// (at most 96). Once 32 blocks are queued it starts the sound output and waits
// until the output has taken the queue down to 16, so 256 to 512 ms of sound
// are queued while it plays. It plays only while channel 1 plays at speed 1;
// otherwise it stops the output and empties the queue until channel 1 plays
// normally again. A re-seek (the time bar released, a return to speed 1, PLAY
// while running) starts at recordCount x framePos / frameCount and moves on to
// the first record stamped later than the video time. Each record read reports
// its seconds to the video (SetAudioPacing), which keeps channel 1's pictures
// in step. At the end of the file the thread stops the output and ends; the
// next PLAY starts a new thread at record 0.
//
// The output's callback plays the oldest block, or 16 ms of silence when the
// queue is empty, so that an underrun never takes the output's buffers out of
// circulation.
//
//     EngineAudioLink link(engine);
//     PlayerAudio audio(link);
//     audio.SetAudioFile(std::move(fileOutcome.audio));  // FILE; nullopt after FOLDER
//     audio.StartOrSeek();                               // PLAY, >>, <<
//     audio.RequestSeek();                               // time bar released; "+"/"-" to 1
//     audio.Stop();                                      // STOP
//
// Threads: every public operation on the UI thread, except the state getters
// (any thread). The audio thread reads the file and the link and produces;
// the sound output's thread ("sound-out") consumes through SoundOutCallback.
// The queue is locked. Stop() joins the audio thread; no thread of this
// object outlives Stop() or the destructor.

#include "media/CG723Coder.h"
#include "media/CSoundOut.h"
#include "media/FileHandle.h"
#include "media/PcmBlockQueue.h"
#include "media/SpeakerMute.h"
#include "player/core/AudioRecord.h"
#include "player/core/AudioVideoLink.h"
#include "player/core/RecordingOpener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace dvr::player {

enum class AudioStart {
    NoSound, // no sound file (or an empty one): the video plays alone
    Started, // a new audio thread starts at record 0
    Reseek,  // the thread runs: it re-seeks to the video position
};

class PlayerAudio {
public:
    static constexpr size_t kQueueBlocks = 96;
    // The output starts once this many blocks are queued ...
    static constexpr size_t kStartBlocks = 32;
    // ... and the thread reads on once the output has taken the queue down to this.
    static constexpr size_t kRefillBlocks = 16;
    static constexpr int32_t kBlockBytes = 2 * AudioRecord::kSamples;
    static constexpr int32_t kSilenceBytes = 256;
    static constexpr int32_t kPlaybackBufferSamples = 80000;
    // A wait for the output beyond the sound queued plus this means the output
    // takes nothing (no sound device): the queued sound is dropped.
    static constexpr std::chrono::milliseconds kDrainGrace{1000};

    // `mixer` null: the machine's speaker volume. The link must outlive this object.
    explicit PlayerAudio(AudioVideoLink& video, SpeakerMixer* mixer = nullptr);
    ~PlayerAudio();
    PlayerAudio(const PlayerAudio&) = delete;
    PlayerAudio& operator=(const PlayerAudio&) = delete;

    // FILE hands channel 1's sound file; FOLDER (and a file without one)
    // nullopt. A running thread is stopped first.
    void SetAudioFile(std::optional<AudioCompanion> audio);
    uint64_t RecordCount() const { return m_audioRecordCount; }
    // The sound file handed last and its record count as FILE found it;
    // nullopt after FOLDER or a file without sound. UI thread.
    struct FileInfo {
        std::filesystem::path path;
        uint64_t recordCount = 0;
    };
    const std::optional<FileInfo>& AudioFile() const { return m_audioInfo; }

    // PLAY, >> and <<.
    AudioStart StartOrSeek();
    // The time bar was released, or "+" / "-" brought channel 1 back to speed
    // 1: a running thread re-seeks to the video position.
    void RequestSeek();
    // STOP (and EXIT): the thread is told to end and joined, the output
    // stopped and the queue emptied.
    void Stop();

    SpeakerMute& volume() { return m_volume; }

    // The sound output's callback (user = this object).
    static int SoundOutCallback(CBuffer* buffer, void* user);

    // --- state, any thread ---
    // The audio thread runs (m_audioRunning).
    bool Running() const { return m_audioRunning.load() == 1; }
    size_t QueuedBlocks() const { return m_queue.Count(); }
    bool OutputStarted() const { return m_soundOut.IsStarted(); }
    // The record the thread read last (index in the file, its seconds).
    struct RecordPosition {
        uint64_t index = 0;
        uint32_t seconds = 0;
    };
    std::optional<RecordPosition> CurrentRecord() const;

private:
    void AudioThread();
    // The next record to play, or nullopt at the end of the file. `next` is
    // the index the next plain read takes.
    std::optional<FoundAudioRecord> NextRecord(uint64_t& next);
    void QueueRecord(const AudioRecord& record, std::vector<int16_t>& samples,
                     std::vector<uint8_t>& block);
    // Waits until the output has taken the queue down to kRefillBlocks; bounded.
    void WaitForDrain();
    // Sleeps up to `duration`, returning early when Stop() asks the thread to end.
    void Pause(std::chrono::milliseconds duration);

    AudioVideoLink& m_video;
    SpeakerMute m_volume; // UI thread
    CG723Coder m_coder;   // the decoder: the audio thread only
    PcmBlockQueue m_queue;

    // Replaced by the UI thread only while no audio thread runs.
    FileHandle m_audioFile;
    uint64_t m_audioRecordCount = 0;
    std::optional<FileInfo> m_audioInfo; // UI thread

    std::atomic<int> m_audioRunning{0}; // 1 while the thread runs; 0 asks it to end
    std::atomic<int> m_audioSeek{0};    // 1 asks for a re-seek
    std::atomic<bool> m_haveCurrent{false};
    std::atomic<uint64_t> m_currentIndex{0};
    std::atomic<uint32_t> m_currentSeconds{0};

    std::mutex m_wakeMutex;
    std::condition_variable m_wake; // Stop() wakes the thread's pauses
    std::thread m_thread;           // started and joined on the UI thread

    // Declared last: destroyed (stopped) first.
    CSoundOut m_soundOut;
};

} // namespace dvr::player
