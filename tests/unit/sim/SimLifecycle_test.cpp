// The simulated recorder's life: ports, many connections one after another,
// a clean stop, and the recorder-sim program.

#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/SimProgramRun.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "tests/unit/sim/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using dvr::sim::RecorderConfig;
using dvr::sim::RecorderSim;
using namespace dvr::simtest;

namespace {

// Counts direct entries only. `directory_iterator` leaves out "." and ".." and throws if the
// folder can't be opened, which fails the test.
size_t entriesIn(const char* folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

// Linux lists one entry here for each thread of the process, so the count includes the test's own
// thread.
size_t threadCount()
{
    return entriesIn("/proc/self/task");
}

// The descriptor that the iterator opens to read the folder is counted too. Each reading is off by
// the same one, so compare readings with each other and not with a fixed number.
size_t openFiles()
{
    return entriesIn("/proc/self/fd");
}

} // namespace

TEST(SimLifecycle, ChoosesFreeBasePortsAndRefusesATakenOne)
{
    RecorderSim first;
    ASSERT_TRUE(first.start());
    RecorderSim second;
    ASSERT_TRUE(second.start());
    EXPECT_NE(first.basePort(), 0);
    EXPECT_NE(first.basePort(), second.basePort());
    EXPECT_EQ(first.controlPort(), first.basePort() + 17);
    EXPECT_FALSE(dvr::sim::basePortFree("127.0.0.1", first.basePort()));

    RecorderConfig taken;
    // With a base port given, `start()` must take that one or fail; it may not move on to another
    // free port.
    taken.basePort = first.basePort();
    RecorderSim third(taken);
    EXPECT_FALSE(third.start());
    EXPECT_FALSE(third.running());

    first.stop();
    // A new recorder on the same port shows that `stop()` really released it.
    RecorderSim again(taken);
    EXPECT_TRUE(again.start());
    EXPECT_EQ(again.basePort(), taken.basePort);
}

TEST(SimLifecycle, TwoHundredConnectionsLeakNoThreadOrSocket)
{
    RecorderSim sim;
    ASSERT_TRUE(sim.start());
    // Both baselines are taken after `start()`, so the threads and sockets the recorder needs for
    // itself are not mistaken for leaks.
    const size_t threads = threadCount();
    const size_t files = openFiles();

    // The count starts at 1 to match the connection numbers: cycle `i` is connection `i`, which
    // `dropConnection(i)` relies on. The client is destroyed at the end of each cycle, and that
    // closes the odd-numbered ones.
    for (int i = 1; i <= 200; ++i) {
        RawClient client(sim.controlPort());
        ASSERT_TRUE(client.login()) << "cycle " << i;
        if (i % 2 == 0) {
            // Every other connection is ended by the recorder, the rest by the client.
            ASSERT_TRUE(sim.dropConnection(i));
            ASSERT_TRUE(client.closedByPeer());
        }
    }
    EXPECT_EQ(sim.connectionsAccepted(), 200);
    // Waits instead of checking once, because the recorder notices the last closed client only
    // after the loop has gone on.
    EXPECT_TRUE(dvr::test::waitFor([&] { return sim.openConnections() == 0; }));
    // Finished connections are joined and closed at once, not at stop.
    EXPECT_TRUE(dvr::test::waitFor([&] { return threadCount() == threads; }))
        << threadCount() << " threads, " << threads << " before";
    EXPECT_TRUE(dvr::test::waitFor([&] { return openFiles() == files; }))
        << openFiles() << " files, " << files << " before";
    EXPECT_EQ(sim.countOf(code::login), 200u);
}

TEST(SimLifecycle, StopClosesEveryConnectionAndJoinsEveryThread)
{
    // A sanitizer may start a helper thread of its own with the first thread.
    std::thread([] {}).join();
    // Taken before the recorder exists, unlike in the test above, since `stop()` has to end the
    // recorder's own threads as well.
    const size_t threadsBefore = threadCount();
    const size_t filesBefore = openFiles();
    {
        RecorderSim sim;
        ASSERT_TRUE(sim.start());
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 5; ++i) {
            clients.push_back(std::make_unique<RawClient>(sim.controlPort()));
            ASSERT_TRUE(clients.back()->login());
        }
        // One connection that never logs in, one stopped in the middle of a header.
        clients.push_back(std::make_unique<RawClient>(sim.controlPort()));
        clients.push_back(std::make_unique<RawClient>(sim.controlPort()));
        // Three bytes of a 20-byte header leave the recorder waiting for the rest, so `stop()`
        // must be able to break off a read.
        ASSERT_TRUE(clients.back()->send(Bytes{0xFF, 0xFF, 0xFF}));
        // A client can be connected before the recorder has accepted it. Without this wait the
        // counts of 7 (5 + 1 + 1) and 5 below could come up short.
        ASSERT_TRUE(sim.waitForConnections(7, 5s));
        EXPECT_EQ(sim.openConnections(), 7);
        EXPECT_EQ(sim.loggedInConnections(), 5);

        sim.stop();
        EXPECT_FALSE(sim.running());
        // Here and for the threads there is no waiting: the work must be finished when `stop()`
        // returns.
        EXPECT_EQ(sim.openConnections(), 0);
        for (auto& client : clients) {
            EXPECT_TRUE(client->closedByPeer());
        }
        EXPECT_EQ(threadCount(), threadsBefore);
        // The port number can still be asked for after the stop, but nobody listens on it any
        // more.
        EXPECT_FALSE(RawClient(sim.controlPort(), 1).connected());
        sim.stop(); // a second stop does nothing
    }
    // Checked outside the block because the clients hold their own sockets until the vector is
    // destroyed.
    EXPECT_EQ(openFiles(), filesBefore);
}

TEST(SimLifecycle, ConnectionsCoexistAndAreNumberedInOrder)
{
    RecorderSim sim;
    ASSERT_TRUE(sim.start());
    RawClient live(sim.controlPort());
    ASSERT_TRUE(live.login());
    RawClient search(sim.controlPort());
    // A wrong password: this one stays without a login.
    ASSERT_FALSE(search.login("user", kPasswordSecret));
    ASSERT_TRUE(search.send(frame(code::getLog)));
    ASSERT_TRUE(live.send(frame(code::getHealth)));
    ASSERT_TRUE(sim.waitForCommand(code::getHealth, 5s));
    // Nothing orders messages on two different connections, so each request needs its own wait.
    ASSERT_TRUE(sim.waitForCommand(code::getLog, 5s));

    EXPECT_EQ(sim.receivedCodes(1), (std::vector<uint32_t>{code::login, code::getHealth}));
    EXPECT_EQ(sim.receivedCodes(2), (std::vector<uint32_t>{code::login, code::getLog}));
    EXPECT_EQ(sim.openConnections(), 2);
    // The failed login leaves its connection open and its requests recorded, which is why 2 are
    // open and 1 is logged in.
    EXPECT_EQ(sim.loggedInConnections(), 1);
    const auto reply = live.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::health);
}

TEST(SimProgram, HelpDescribesTheOptions)
{
    FILE* out = ::popen(RECORDER_SIM_PROGRAM " --help", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) {
        // A line longer than the buffer comes in several pieces; appending them keeps an option
        // name whole even when it is cut.
        text += buffer;
    }
    // `pclose` returns a wait status and not the exit code, so it has to be unpacked with the
    // macros below.
    const int status = ::pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(text.find("Usage: recorder-sim"), std::string::npos);
    for (const char* option : {"--port", "--channels", "--user", "--cipher-key", "--events",
                               "--audio-interval", "--audio-level"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

TEST(SimProgram, BadOptionsFail)
{
    // Each text starts with a space because it is joined directly to the program's path. " --port"
    // is an option without its value.
    for (const char* args : {" --channels 5", " --events 10:fire:1", " --bogus 1", " --port",
                             " --audio-interval 0", " --audio-level 40000"}) {
        SCOPED_TRACE(args);
        const std::string command = std::string(RECORDER_SIM_PROGRAM) + args + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // Asking for exactly 2 tells a rejected option from a program that can't be found, for
        // which the shell returns 127, and from a crash.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    }
}

namespace {

// The recorder-sim program with `args`.
struct ProgramRun : dvr::test::SimProgramRun {
    bool start(std::vector<std::string> args)
    {
        // This `start` hides the one in the base, so the base name must be written out for the
        // call with two arguments.
        return SimProgramRun::start(RECORDER_SIM_PROGRAM, std::move(args));
    }
};

} // namespace

TEST(SimProgram, ServesALoginAndScriptedEventsUntilTerminated)
{
    ProgramRun program;
    // The last field of the user is a channel mask: 0x8001 has bits 0 and 15 set, and in the
    // rights reply below they become the first and last of 16 channel bytes, after the four single
    // values 0, 1, 0, 2.
    ASSERT_TRUE(program.start({"--channels", "16", "--user", "guest:1234:0,1,0,2,0x8001",
                               "--version", "2.0.1", "--events", "0:alarm:0x5,10:motion:0x2"}));
    const unsigned control = program.control;
    EXPECT_EQ(control, program.base + 17);

    {
        RawClient client(static_cast<uint16_t>(control));
        ASSERT_TRUE(client.login("guest", kPassword1234));
        ASSERT_TRUE(client.send(frame(code::getUserRights, loginBody("guest", {}))));
        ASSERT_TRUE(client.send(frame(code::getDvrInfo)));
        // Events may come between the replies; collect until all four arrived.
        std::map<uint32_t, Bytes> got;
        // Keyed by code, the messages may come in any order, and a repeated code doesn't end the
        // loop early. A failed read ends the test, so the loop can't spin.
        while (got.size() < 4) {
            const auto m = client.readMessage();
            ASSERT_TRUE(m);
            got[m->code] = m->body;
        }
        EXPECT_EQ(got[code::userRights],
                  (Bytes{0, 1, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        ASSERT_EQ(got[code::dvrInfo].size(), 36u);
        // The first word is not simply the channel count: it is 22 for 16 channels, though 4 for
        // the default recorder with 4.
        EXPECT_EQ(wordAt(got[code::dvrInfo], 0), 22u);
        // The string is read up to the first zero byte, so this also checks that the version text
        // is terminated.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[code::dvrInfo].data() + 4)),
                  "2.0.1");
        EXPECT_EQ(got[code::alarmEvent], word(5));
        EXPECT_EQ(got[code::motionEvent], word(2));
    }
    EXPECT_TRUE(program.terminate());
}

TEST(SimProgram, LogFilesAnswerTheLogRequestsAndTheTextLogIsPrinted)
{
    const dvr::test::TempDir folder;
    // Mixed line ends and two bytes that are not valid UTF-8: the file has to come back byte for
    // byte, without conversion.
    const std::string first = "2024/05/06 07:08:09 POWER ON\r\nline two\rline three\n\xB0\xFF";
    const std::filesystem::path firstFile = folder.path() / "first.log";
    const std::filesystem::path secondFile = folder.path() / "second.log";
    dvr::test::writeText(firstFile, first);
    dvr::test::writeText(secondFile, "second");

    ProgramRun program;
    ASSERT_TRUE(program.start({"--log-file", firstFile.string(), "--log-file", secondFile.string()}));
    RawClient client(static_cast<uint16_t>(program.control));
    ASSERT_TRUE(client.login());
    // Three requests for two files: the files are served in the order of the options, and the last
    // one is repeated once they run out.
    for (const std::string& expected : {first, std::string("second"), std::string("second")}) {
        ASSERT_TRUE(client.send(frame(code::getLog)));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        Bytes body(expected.begin(), expected.end());
        body.push_back(0);
        EXPECT_EQ(reply->body, body);
    }
    ASSERT_TRUE(client.send(frame(code::viewFullFrame, word(0))));
    ASSERT_TRUE(client.send(frame(code::channelMask, word(0x0002))));
    // Both commands travel on one connection, so their lines come in the order of sending. The
    // first prints its value in decimal, the second as eight hex digits.
    EXPECT_EQ(program.nextLine(), "recorder-sim: CMD_VIEW_FULL_FRAME 0");
    EXPECT_EQ(program.nextLine(), "recorder-sim: CMD_CHANNEL_MASK 0x00000002");
    EXPECT_TRUE(program.terminate());
}

TEST(SimProgram, AClosedOutputDoesNotEndIt)
{
    ProgramRun program;
    ASSERT_TRUE(program.start({}));
    // A write to a pipe that nobody reads raises SIGPIPE, which by default ends the process. The
    // program has to survive that.
    std::fclose(program.out);
    // Cleared so that the closed stream isn't used or closed a second time.
    program.out = nullptr;
    RawClient client(static_cast<uint16_t>(program.control));
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.send(frame(code::viewFullFrame, word(0))));
    // Its line goes out at the next tick of its loop (20 ms).
    std::this_thread::sleep_for(500ms);
    // An answer to this later request shows that the program is still serving after it tried to
    // print.
    ASSERT_TRUE(client.send(frame(code::getLog)));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, code::logText);
    EXPECT_TRUE(program.terminate());
}

TEST(SimProgram, AMissingLogFileIsRefused)
{
    const std::string command =
        std::string(RECORDER_SIM_PROGRAM) + " --log-file /nonexistent/recorder.log 2>/dev/null";
    // The file is checked at startup and not at the first log request: `std::system` returns only
    // when the program has ended, and no client ever connects here.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}
