#pragma once
// The viewer's sound while connected, without its widgets: listening to one
// camera channel, talking to the recorder, and the speaker volume.
//
// Listening: a click on a pane (OnSelectAudioChannel) switches the recorder's
// sound to that channel (CMD_AUDIO_OFF, then CMD_AUDIO_ON with the channel
// index) and makes sure one receive thread ("audio-recv") runs. The thread
// takes the datagrams the recorder sends to the audio socket (P + 18): only
// those from the recorder's address and exactly 1536 bytes long count; each is
// decoded (G.723 24 kbit/s) into a 512 ms block of 4096 samples and queued
// (at most 96 blocks; the oldest goes). Once three blocks are queued the sound
// output starts; its callback plays the queued blocks, 16 ms of silence while
// the receiver runs and the queue is empty, and takes its buffers out of
// circulation once the receiver has ended. However often panes are clicked,
// one receive thread feeds the queue: a click while it runs keeps it, empties
// the queue and drops any block decoded before the click. The layout buttons
// send CMD_AUDIO_OFF on their own (LayoutState) and leave the thread running;
// the output then plays silence until the next click or Disconnect.
//
// Talking: the microphone is captured from the opening of the talk socket
// (StartMicrophone, the LiveView's microphone hook) to Disconnect. While the
// talk box is ticked, each 256 ms capture buffer (2048 samples) is encoded
// into 768 bytes and sent as one datagram from the talk socket to the
// recorder's address, port P + 19.
//
// Volume: the slider and the mute box act on the speaker's master volume
// through SpeakerMute (volume()).
//
// Disconnect (RecorderConnection, through the window's DisconnectSteps):
// stopAudio() in step 4, talking() before CMD_TALK_OFF, joinAudio() once the
// sockets are shut down, clearTalk() at the end.
//
//     LiveAudio audio(connection);
//     live.setMicrophoneStart([&] { audio.StartMicrophone(); });
//     if (live.OnSelectAudioChannel(index, connection.state()))   // pane click
//         audio.OnSelectAudioChannel(index);
//     talkBox.setChecked(audio.OnTalk(talkBox.isChecked()));
//
// Threads: OnSelectAudioChannel, OnTalk, volume(), stopAudio, joinAudio and
// clearTalk run on the UI thread; StartMicrophone on the control receiver
// thread. The receive thread decodes and queues and starts and stops the
// sound output; the sound output's thread ("sound-out") runs SoundOutCallback,
// the capture thread ("sound-in") SoundInCallback. The queue is locked; the
// coder's decoder serves the receive thread only and its encoder the capture
// thread only. The connection must outlive this object's threads: they end in
// joinAudio(), which the connection calls before it frees the sockets, and in
// the destructor.

#include "media/CG723Coder.h"
#include "media/CSoundIn.h"
#include "media/CSoundOut.h"
#include "media/PcmBlockQueue.h"
#include "media/SpeakerMute.h"
#include "platform/net/Endpoint.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dvr {

class RecorderConnection;

class LiveAudio {
public:
    // One received datagram: 1536 bytes of codes, 4096 samples, 512 ms.
    static constexpr int32_t kDatagramBytes = 1536;
    static constexpr int32_t kBlockSamples = 4096;
    static constexpr int32_t kBlockBytes = 2 * kBlockSamples;
    static constexpr size_t kQueueBlocks = 96;
    // Playback starts once this many blocks are queued.
    static constexpr size_t kStartBlocks = 3;
    // What the playback callback plays while it waits for sound: 16 ms.
    static constexpr int32_t kSilenceBytes = 256;
    // Capture: 2048 samples (256 ms) a buffer, 768 bytes of codes a datagram.
    static constexpr int32_t kCaptureSamples = 2048;
    static constexpr int32_t kPlaybackBufferSamples = 80000;
    // How long one receive waits before the thread looks at its run flag again.
    static constexpr std::chrono::milliseconds kReceiveWait{100};

    // `mixer` null: the machine's speaker volume.
    explicit LiveAudio(RecorderConnection& connection, SpeakerMixer* mixer = nullptr);
    // Stops capture, the receive thread and the sound output.
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // --- listening (UI thread) ---
    // A click on the pane of channel index `index` (0-based). false, sending
    // nothing, when not connected (or closing after Disconnect) or when the
    // channel is beyond the recorder's channel count; the window then changes
    // nothing either.
    bool OnSelectAudioChannel(int index);

    // --- talking ---
    // The talk box was clicked; `checked` is its new value. Returns the value
    // the box must show: false, with nothing sent, when not connected (or
    // closing after Disconnect); else
    // CMD_TALK_ON or CMD_TALK_OFF has been sent. UI thread.
    bool OnTalk(bool checked);
    bool TalkOn() const { return m_talkOn.load() == 1; }
    // Receiver thread, once the talk socket is open: starts the microphone
    // (silently nothing when there is none).
    void StartMicrophone();

    // --- volume (UI thread) ---
    SpeakerMute& volume() { return m_volume; }

    // --- Disconnect's steps (UI thread) ---
    // Stops the microphone, clears the receive thread's run flag and the
    // receiving state, stops the sound output and empties the queue.
    void stopAudio();
    bool talking() const { return TalkOn(); }
    // After the sockets are shut down: stops whatever still runs and joins
    // the receive thread.
    void joinAudio();
    // The talk box is cleared.
    void clearTalk() { m_talkOn.store(0); }

    // --- the sound objects' callbacks (user = this object) ---
    static int SoundOutCallback(CBuffer* buffer, void* user);
    static int SoundInCallback(CBuffer* buffer, void* user);

    // --- state, any thread ---
    // A receive thread exists (started and not yet joined).
    bool ReceiverRunning() const { return m_receiverAlive.load(); }
    // The receive thread is running: the playback callback fills silence.
    bool AudioActive() const { return m_audioActive.load(); }
    size_t QueuedBlocks() const { return m_queue.Count(); }
    bool PlaybackStarted() const { return m_soundOut.IsStarted(); }
    bool CaptureStarted() const { return m_soundIn.IsStarted(); }

private:
    // Connected, and Disconnect has not begun.
    bool Live() const;
    void AudioReceiveThread();
    // Receive thread: one accepted datagram into the queue.
    void QueueDatagram(const uint8_t* codes, std::vector<int16_t>& samples,
                       std::vector<uint8_t>& block);
    void SendTalk(const CBuffer& buffer);
    void JoinReceiver();

    RecorderConnection& m_connection;
    SpeakerMute m_volume;  // UI thread
    CG723Coder m_coder;    // decoder: receive thread; encoder: capture thread
    PcmBlockQueue m_queue; // locked inside

    std::atomic<int32_t> m_audioRun{0};     // 1 while the receive thread is to run
    std::atomic<bool> m_audioActive{false}; // the receive thread runs
    std::atomic<bool> m_receiverAlive{false};
    std::atomic<int> m_talkOn{0};
    std::thread m_receiver; // started, joined and replaced on the UI thread only

    std::mutex m_talkMutex; // guards m_talkPeer
    std::optional<net::Endpoint> m_talkPeer;
    std::vector<uint8_t> m_talkCodes; // capture thread only

    // Declared last: destroyed (stopped, joined) first.
    CSoundOut m_soundOut;
    CSoundIn m_soundIn;
};

} // namespace dvr
