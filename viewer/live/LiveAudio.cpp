#include "viewer/live/LiveAudio.h"

#include "platform/bytes/Bytes.h"
#include "platform/net/UdpSocket.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/connection/RecorderConnection.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

namespace dvr {

LiveAudio::LiveAudio(RecorderConnection& connection, SpeakerMixer* mixer)
    : m_connection(connection), m_volume(mixer), m_queue(kQueueBlocks)
{
    m_soundIn.SetBufferSamples(kCaptureSamples);
    m_soundIn.SetCallback(&LiveAudio::SoundInCallback, this);
    m_soundOut.SetBitsPerSample(16);
    m_soundOut.SetChannels(1);
    m_soundOut.SetSamplesPerSec(8000);
    m_soundOut.SetBufferSamples(kPlaybackBufferSamples);
    m_soundOut.SetCallback(&LiveAudio::SoundOutCallback, this);
}

LiveAudio::~LiveAudio()
{
    joinAudio();
}

// --- listening ---

bool LiveAudio::OnSelectAudioChannel(int index)
{
    const ConnectionState& state = m_connection.state();
    if (!Live() || index < 0 || index + 1 > state.channelCount())
        return false;
    m_connection.sendCommand(audioOffCommand());
    m_connection.sendCommand(audioOnCommand(index));
    // Whatever was decoded for the last channel is not played any more, and a
    // block that is being decoded right now is dropped (new generation).
    m_queue.Clear();
    if (m_receiver.joinable() && m_audioRun.load() != 1)
        JoinReceiver(); // told to end: let it end before the next one starts
    m_audioRun.store(1);
    if (!m_receiver.joinable()) {
        m_receiverAlive.store(true);
        m_receiver = std::thread(&LiveAudio::AudioReceiveThread, this);
    }
    return true;
}

void LiveAudio::AudioReceiveThread()
{
    pthread_setname_np(pthread_self(), "audio-recv");
    m_audioActive.store(true);
    // One byte more than a datagram, so that a longer one shows.
    std::vector<uint8_t> work(kDatagramBytes + 1);
    std::vector<int16_t> samples(kBlockSamples);
    std::vector<uint8_t> block(kBlockBytes);
    const std::optional<uint32_t> recorder = net::parseIpv4(m_connection.resolvedHost());

    while (m_audioRun.load() == 1) {
        if (net::UdpSocket* socket = m_connection.audioSocket()) {
            size_t received = 0;
            net::Endpoint source;
            const net::NetResult result = socket->receiveFrom(work, received, source, kReceiveWait);
            // Only the recorder's datagrams of the one size it sends are sound.
            if (result == net::NetResult::ok && received == kDatagramBytes && recorder &&
                source.address == *recorder)
                QueueDatagram(work.data(), samples, block);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    m_soundOut.Stop();
    m_queue.Clear();
    m_audioActive.store(false);
}

void LiveAudio::QueueDatagram(const uint8_t* codes, std::vector<int16_t>& samples,
                              std::vector<uint8_t>& block)
{
    // Taken after the receive: a click while this block is decoded makes it stale.
    const uint64_t generation = m_queue.Generation();
    if (m_audioRun.load() != 1)
        return;
    const int32_t decoded =
        m_coder.Decode(codes, kDatagramBytes, samples.data(), static_cast<int32_t>(samples.size()));
    if (decoded != kBlockSamples || m_audioRun.load() != 1)
        return;
    for (int32_t i = 0; i < kBlockSamples; ++i)
        putLE16(&block[static_cast<size_t>(2 * i)], static_cast<uint16_t>(samples[static_cast<size_t>(i)]));
    const std::optional<size_t> count = m_queue.AppendIfCurrent(generation, block);
    if (count && *count >= kStartBlocks)
        m_soundOut.Start(); // nothing while it plays
}

int LiveAudio::SoundOutCallback(CBuffer* buffer, void* user)
{
    auto* self = static_cast<LiveAudio*>(user);
    const int32_t capacity = buffer->GetLength();
    const int32_t length = self->m_queue.PopInto(buffer->GetData(), capacity);
    if (length > 0) {
        buffer->SetLength(length);
    } else if (self->m_audioActive.load() && buffer->GetData()) {
        const int32_t silence = std::min(kSilenceBytes, capacity);
        std::memset(buffer->GetData(), 0, static_cast<size_t>(std::max(silence, 0)));
        buffer->SetLength(silence);
    } else {
        buffer->SetLength(0); // the buffer leaves circulation
    }
    return 1;
}

bool LiveAudio::Live() const
{
    // Connected stays set for the 2 s after Disconnect; its sockets are gone
    // by then, and nothing would end a receive thread started now.
    return m_connection.state().connected() && !m_connection.stopRequested();
}

// --- talking ---

bool LiveAudio::OnTalk(bool checked)
{
    m_talkOn.store(checked ? 1 : 0);
    if (!Live()) {
        m_talkOn.store(0);
        return false;
    }
    m_connection.sendCommand(checked ? talkOnCommand() : talkOffCommand());
    return checked;
}

void LiveAudio::StartMicrophone()
{
    const int64_t port = int64_t{m_connection.basePort()} + kTalkPortOffset;
    std::optional<net::Endpoint> peer;
    if (port > 0 && port <= 65535)
        peer = net::Endpoint::parse(m_connection.resolvedHost(), static_cast<uint16_t>(port));
    {
        std::lock_guard lock(m_talkMutex);
        m_talkPeer = peer;
    }
    m_soundIn.Start();
}

int LiveAudio::SoundInCallback(CBuffer* buffer, void* user)
{
    auto* self = static_cast<LiveAudio*>(user);
    if (self->m_talkOn.load() == 1)
        self->SendTalk(*buffer);
    return 1; // the captured sound is dropped while talk is off
}

void LiveAudio::SendTalk(const CBuffer& buffer)
{
    const int32_t sampleCount = std::max(buffer.GetLength(), 0) / 2;
    if (!buffer.GetData() || sampleCount == 0)
        return;
    // The device hands 16-bit little-endian samples; the coder takes them as numbers.
    std::vector<int16_t> samples(static_cast<size_t>(sampleCount));
    for (int32_t i = 0; i < sampleCount; ++i)
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(getLE16(buffer.GetData() + 2 * static_cast<size_t>(i)));
    const int32_t bytes = m_coder.Encode(samples.data(), sampleCount, nullptr, 0);
    m_talkCodes.resize(static_cast<size_t>(std::max(bytes, 0)));
    if (m_coder.Encode(samples.data(), sampleCount, m_talkCodes.data(), bytes) != bytes ||
        bytes <= 0)
        return;
    std::optional<net::Endpoint> peer;
    {
        std::lock_guard lock(m_talkMutex);
        peer = m_talkPeer;
    }
    net::UdpSocket* socket = m_connection.talkSocket();
    if (socket && peer)
        socket->sendTo(*peer, m_talkCodes); // a failed send is not reported
}

// --- Disconnect ---

void LiveAudio::stopAudio()
{
    m_soundIn.Stop();
    m_audioRun.store(0);
    m_audioActive.store(false);
    m_soundOut.Stop();
    m_queue.Clear();
}

void LiveAudio::joinAudio()
{
    m_soundIn.Stop();
    m_audioRun.store(0);
    JoinReceiver();
    m_soundOut.Stop();
    m_queue.Clear();
    m_audioActive.store(false);
}

void LiveAudio::JoinReceiver()
{
    if (m_receiver.joinable())
        m_receiver.join();
    m_receiverAlive.store(false);
}

} // namespace dvr
