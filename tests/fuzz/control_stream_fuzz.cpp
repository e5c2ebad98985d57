// The control stream from a recorder over loopback, through RecorderConnection
// and its ControlReceiver thread: the input's bytes arrive either in the login
// chain (before the login answer) or once the connection is open. The viewer
// keeps running and disconnects cleanly.

#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/unit/viewer/ScriptedRecorder.h"

using dvr::fuzz::require;
using dvr::test::Bytes;

namespace {
constexpr std::chrono::milliseconds kLimit{5000};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const bool duringLogin = (data[0] & 1) != 0;
    const Bytes bytes(data + 1, data + size);

    dvr::test::PeerScript script;
    if (duringLogin)
        script.beforeLoginAnswer = bytes;
    dvr::test::ScriptedRecorder peer(script);
    require(peer.listening(), "the recorder listens");
    dvr::test::FakeConnectionView view;
    {
        dvr::RecorderConnection connection{view, dvr::test::quickTiming()};
        require(connection.Connect(dvr::test::entryFor("admin", peer.basePort())) ==
                    dvr::ConnectResult::Started,
                "the connection starts");
        const dvr::ConnectionState& state = connection.state();
        // Open, refused, or dropped by the receiver: the attempt has ended.
        dvr::test::waitFor([&] {
            return state.liveOpen() || (!state.connecting() && !state.connected()) ||
                   peer.latestClosed();
        }, kLimit);
        if (!duringLogin && state.liveOpen()) {
            peer.sendRaw(bytes);
            // A log text behind the input shows that the receiver has taken it
            // all, unless the input ended the connection.
            const std::string marker = "fuzz sync";
            Bytes text(marker.begin(), marker.end());
            text.push_back(0);
            peer.send(RSP_LOG_TEXT, text);
            dvr::test::waitFor(
                [&] { return view.has("logtext:" + marker) || peer.latestClosed(); }, kLimit);
        }
        connection.Disconnect();
        connection.FinishDisconnect();
    }
    return 0;
}
