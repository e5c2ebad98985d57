// The control stream from a recorder over loopback, through RecorderConnection
// and its ControlReceiver thread: the input's bytes arrive either in the login
// chain (before the login answer) or once the connection is open. The viewer
// keeps running and disconnects cleanly.
//
// One scripted recorder serves the whole run. Behind the input the recorder
// completes the message the input leaves unfinished (zero bytes), so that
// what it sends next starts a message of its own: the login answer, or a
// failed-setting answer whose message box shows that the receiver has taken
// everything before it. Waits end on those conditions; their bounds are only
// for a receiver that hangs.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/unit/viewer/ScriptedRecorder.h"
#include "viewer/protocol/CommandTable.h"

#include <optional>

using dvr::fuzz::require;
using dvr::test::Bytes;

namespace {

constexpr std::chrono::milliseconds kLimit{10000};
constexpr uint32_t kMarkerSetting = CFG_SPOT_TIME;

uint32_t le32At(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The control stream's framing, read independently of the viewer's decoder.
struct Framing {
    // Zero bytes that complete the last message the input began.
    std::size_t missing = 0;
    // A header declares more than the receiver accepts: it ends the connection.
    bool broken = false;
    // Failed-setting answers for the marker's setting among the messages.
    std::size_t markers = 0;
};

Framing frame(const Bytes& input)
{
    Framing f;
    Bytes bytes = input;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 20)
            bytes.resize(at + 20, 0);
        const auto declared = static_cast<int32_t>(le32At(bytes, at + 16));
        if (declared > (1 << 20)) {
            f.broken = true;
            return f;
        }
        const std::size_t body = declared > 0 ? static_cast<std::size_t>(declared) : 0;
        if (bytes.size() - at - 20 < body)
            bytes.resize(at + 20 + body, 0);
        if (le32At(bytes, at + 8) == RSP_GROUP_FAILED && body >= 4 &&
            le32At(bytes, at + 20) == kMarkerSetting)
            ++f.markers;
        at += 20 + body;
    }
    f.missing = bytes.size() - input.size();
    return f;
}

dvr::ViewerTiming fuzzTiming()
{
    dvr::ViewerTiming timing = dvr::test::quickTiming();
    // An input that leaves the login chain waiting ends the attempt soon.
    timing.loginAnswerLimit = std::chrono::milliseconds(300);
    return timing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    static dvr::test::ScriptedRecorder peer;
    require(peer.listening(), "the recorder listens");
    static const std::string markerBox = std::string("box:") + dvr::settingFailureText(kMarkerSetting);

    const bool duringLogin = (data[0] & 1) != 0;
    Bytes bytes(data + 1, data + size);
    const Framing framing = frame(bytes);
    bytes.resize(bytes.size() + framing.missing, 0);

    dvr::test::PeerScript script;
    if (duringLogin)
        script.beforeLoginAnswer = bytes;
    peer.setScript(script);
    dvr::test::FakeConnectionView view;
    {
        dvr::RecorderConnection connection{view, fuzzTiming()};
        require(connection.Connect(dvr::test::entryFor("admin", peer.basePort())) ==
                    dvr::ConnectResult::Started,
                "the connection starts");
        const dvr::ConnectionState& state = connection.state();
        // Open, refused, or dropped by the receiver: the attempt has ended.
        require(dvr::test::waitFor([&] {
            return state.liveOpen() || (!state.connecting() && !state.connected()) ||
                   peer.latestClosed();
        }, kLimit), "the login chain ends");
        if (!duringLogin && state.liveOpen()) {
            peer.sendRaw(bytes);
            if (!framing.broken) {
                Bytes failed = dvr::test::le32(kMarkerSetting);
                peer.send(RSP_GROUP_FAILED, failed);
                require(dvr::test::waitFor([&] {
                    return view.count(markerBox) > framing.markers || peer.latestClosed();
                }, kLimit), "the receiver takes the input");
            }
        }
        connection.Disconnect();
        connection.FinishDisconnect();
    }
    require(peer.waitForClosed(kLimit), "the connection ends");
    peer.forgetEnded();
    return 0;
}
