/*
 * Records what live stream threads deliver so that a test thread can check it while the streams
 * still run. The pane, source and listener classes each guard their state with their own mutex and
 * hand out copies, so a result stays stable after the call that fetched it. The two socket classes
 * own their connections and give out callables that capture the object itself, so both must
 * outlive whatever holds those callables. Sockets lent to the channels may be released only once
 * the stream threads have been joined.
 */
#pragma once
// Stand-ins for what owns the live channels in the viewer: panes that keep
// what the stream threads hand over, the receiver's state (event icons, camera
// titles), a listener that keeps what it hears, and a control connection to
// the simulated recorder that carries the layout messages.

#include "platform/net/TcpSocket.h"
#include "tests/fixtures/YuvPicture.h"
#include "viewer/live/LiveChannels.h"
#include "viewer/live/LiveChannelsListener.h"
#include "viewer/live/LiveVideoSink.h"
#include "viewer/live/LiveViewSource.h"
#include "viewer/protocol/Message.h"

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace dvr::livetest {

// A pane: counts what it got and compares every picture with the one the
// channel's stream carries.
class TestSink : public LiveVideoSink {
public:
    // Set this before pictures arrive: PutFrame compares with whatever is held at that moment, and
    // pictures already counted are not compared again.
    void expect(test::YuvPicture picture)
    {
        std::lock_guard lock(m_mutex);
        m_expected = std::move(picture);
    }

    // Keeps the expected picture, so the same pane can go on checking the same channel after its
    // counts restart.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_puts = m_mismatches = m_presents = m_noSignals = 0;
        m_captions.clear();
        m_last = {};
    }

    void PutFrame(const LivePicture& p) override
    {
        // The copy is tightly packed while the source rows may be padded, hence row by row: a
        // 64x48 picture gives 48 rows of 64 luma bytes, then 24 rows of 32 bytes for each chroma
        // plane. Padding bytes never reach the comparison.
        test::YuvPicture copy = test::YuvPicture::filled(p.width, p.height, {});
        for (int r = 0; r < p.height; ++r)
            std::memcpy(&copy.y[static_cast<size_t>(r) * p.width], p.planes[0] + r * p.strides[0],
                        static_cast<size_t>(p.width));
        for (int r = 0; r < p.height / 2; ++r) {
            std::memcpy(&copy.u[static_cast<size_t>(r) * (p.width / 2)],
                        p.planes[1] + r * p.strides[1], static_cast<size_t>(p.width / 2));
            std::memcpy(&copy.v[static_cast<size_t>(r) * (p.width / 2)],
                        p.planes[2] + r * p.strides[2], static_cast<size_t>(p.width / 2));
        }
        // Taken only after the copying, so a test reading the counters does not wait for it. Both
        // counters and the last picture then change under one lock.
        std::lock_guard lock(m_mutex);
        ++m_puts;
        if (!(copy == m_expected))
            ++m_mismatches;
        m_last = std::move(copy);
    }

    void Present(const ChildOsd& osd) override
    {
        std::lock_guard lock(m_mutex);
        ++m_presents;
        // Grows by one entry per call until reset(), so its size matches the present count and its
        // back is the newest caption.
        m_captions.push_back(osd);
    }

    void ShowNoSignal() override
    {
        std::lock_guard lock(m_mutex);
        ++m_noSignals;
    }

    int puts() const
    {
        std::lock_guard lock(m_mutex);
        return m_puts;
    }
    int mismatches() const
    {
        std::lock_guard lock(m_mutex);
        return m_mismatches;
    }
    int presents() const
    {
        std::lock_guard lock(m_mutex);
        return m_presents;
    }
    int noSignals() const
    {
        std::lock_guard lock(m_mutex);
        return m_noSignals;
    }
    // Each getter locks separately, so two calls in a row may straddle a new picture.
    test::YuvPicture last() const
    {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    std::vector<ChildOsd> captions() const
    {
        std::lock_guard lock(m_mutex);
        return m_captions;
    }

private:
    mutable std::mutex m_mutex;
    test::YuvPicture m_expected;
    test::YuvPicture m_last;
    int m_puts = 0;
    int m_mismatches = 0;
    int m_presents = 0;
    int m_noSignals = 0;
    std::vector<ChildOsd> m_captions;
};

// Holds the icons and titles a test sets, readable from other threads at the same time. The
// channel number is the array index without a range check, so it must lie in 0 to 16.
class TestSource : public LiveViewSource {
public:
    void setIcon(int channel, uint8_t icon)
    {
        std::lock_guard lock(m_mutex);
        m_icons[static_cast<size_t>(channel)] = icon;
    }
    void setTitle(int channel, const std::string& title)
    {
        std::lock_guard lock(m_mutex);
        auto& field = m_titles[static_cast<size_t>(channel)];
        // Clears the tail of a longer earlier title. "FRONT DOOR" fills 10 of the 16 bytes and
        // leaves 6 zeros; a title of 16 or more characters is cut to 16 and has no terminating
        // zero.
        field.fill(0);
        std::memcpy(field.data(), title.data(), std::min(title.size(), field.size()));
    }
    uint8_t eventIcon(int channel) const override
    {
        std::lock_guard lock(m_mutex);
        return m_icons[static_cast<size_t>(channel)];
    }
    std::array<char, 16> cameraTitle(int channel) const override
    {
        std::lock_guard lock(m_mutex);
        return m_titles[static_cast<size_t>(channel)];
    }

private:
    mutable std::mutex m_mutex;
    std::array<uint8_t, 17> m_icons{};
    std::array<std::array<char, 16>, 17> m_titles{};
};

// Keeps log texts and stream ends until reset(), in the order they were reported.
class TestListener : public LiveChannelsListener {
public:
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_eventLog.clear();
        m_ends.clear();
        m_details.clear();
        m_recordFailures.clear();
    }
    void writeEventLog(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_eventLog.push_back(text);
    }
    void streamEnded(int channel, StreamEnd reason, const std::string& detail) override
    {
        std::lock_guard lock(m_mutex);
        // A second end of the same channel replaces the reason here but adds another detail below,
        // so the two containers can differ in size.
        m_ends[channel] = reason;
        m_details.push_back(detail);
    }
    void recordWriteFailed(int channel, RecordWrite result) override
    {
        std::lock_guard lock(m_mutex);
        m_recordFailures[channel] = result;
    }
    std::vector<std::string> eventLog() const
    {
        std::lock_guard lock(m_mutex);
        return m_eventLog;
    }
    std::map<int, StreamEnd> ends() const
    {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }
    std::vector<std::string> details() const
    {
        std::lock_guard lock(m_mutex);
        return m_details;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_eventLog;
    std::map<int, StreamEnd> m_ends;
    std::vector<std::string> m_details;
    std::map<int, RecordWrite> m_recordFailures;
};

// The control connection's sending side, for the layout and camera-title
// messages (the simulator is set to take requests without a login).
class ControlClient {
public:
    explicit ControlClient(uint16_t port)
    {
        auto result = net::TcpSocket::connect(net::Endpoint::loopback(port),
                                              std::chrono::seconds(3));
        m_socket = std::move(result.socket);
    }
    // Tells whether the constructor obtained a socket, not whether the peer is still there: a
    // failed send leaves it set.
    bool connected() const { return m_socket != nullptr; }
    net::NetResult send(const Message& message)
    {
        if (!m_socket)
            return net::NetResult::notOpen;
        return m_socket->sendAll(message.encode());
    }
    LiveChannels::ControlSender sender()
    {
        return [this](const Message& m) { return send(m); };
    }

private:
    std::unique_ptr<net::TcpSocket> m_socket;
};

// The stream sockets' slots, as the connection keeps them: connects P + offset
// on loopback and keeps the socket until free() (after LiveChannels::Join).
class LoopbackSockets {
public:
    LiveChannels::Connector connector(uint16_t basePort)
    {
        return [this, basePort](int offset) -> net::TcpSocket* {
            auto result = net::TcpSocket::connect(
                net::Endpoint::loopback(static_cast<uint16_t>(basePort + offset)),
                std::chrono::seconds(3));
            if (!result)
                return nullptr;
            // Locked only after connecting, so a connect that takes up to three seconds does not
            // hold up other callers.
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(std::move(result.socket));
            // The pointer is lent, ownership stays in the vector. It survives later additions,
            // because growth moves the unique_ptrs and not the sockets; free() ends it.
            return m_sockets.back().get();
        };
    }
    void free()
    {
        std::lock_guard lock(m_mutex);
        m_sockets.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<net::TcpSocket>> m_sockets;
};

} // namespace dvr::livetest
