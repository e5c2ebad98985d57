/*
 * Records sound on a thread of its own: Start opens the device and launches Run, which reads one
 * buffer at a time and lends it to the callback until Stop signals m_wake or a read fails. Start
 * and Stop hold m_controlMutex throughout; Run never takes it, so Stop can join the thread while
 * holding it.
 */
#include "media/CSoundIn.h"

#include <algorithm>
#include <pthread.h>
#include <vector>

using dvr::sound::SoundResult;

CSoundIn::~CSoundIn()
{
    // Joins the thread while the members it uses still exist; destroying a std::thread that is
    // still joinable terminates the program.
    Stop();
}

bool CSoundIn::Start(const WAVEFORMATEX* format)
{
    const std::lock_guard lock(m_controlMutex);
    Session session;
    if (!BeginSession(format, session, "in Start()"))
        return false;
    // Counted in frames, not bytes: the default of 20 samples asks for a device buffer of 60.
    const auto samples = static_cast<unsigned long>(session.bufferSamples);
    SoundResult result =
        m_device.open(dvr::sound::PcmStream::capture, session.pcm, {samples, kBuffers * samples});
    if (result == SoundResult::ok)
        result = m_device.start();
    if (result != SoundResult::ok) {
        ReportDeviceError("in Start()");
        m_device.close();
        return false;
    }
    m_started = true;
    m_thread = std::thread(&CSoundIn::Run, this, session);
    return true;
}

void CSoundIn::Run(Session session)
{
    pthread_setname_np(pthread_self(), "sound-in");
    // One buffer, allocated once: it is lent to the callback and filled again.
    std::vector<uint8_t> block(static_cast<size_t>(session.bufferBytes));
    const auto frames = static_cast<size_t>(session.bufferSamples);
    while (!m_wake.signalled()) {
        // Silence wherever a device delivers less than it says it did.
        std::fill(block.begin(), block.end(), uint8_t{0});
        const SoundResult got = m_device.read(block.data(), frames, &m_wake);
        if (got == SoundResult::stopped)
            return;
        if (got != SoundResult::ok) {
            ReportDeviceError("in OnWIM_DATA()");
            return;
        }
        CBuffer buffer(block.data(), session.bufferBytes);
        session.callback(&buffer, session.user);
    }
}

void CSoundIn::Stop()
{
    const std::lock_guard lock(m_controlMutex);
    SoundResult closed = SoundResult::ok;
    EndSession(closed); // capture's Stop never reports
}
