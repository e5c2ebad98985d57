// recorder-sim: a simulated recorder on loopback for manual runs and for tests
// that start it as a separate program. Runs until SIGINT or SIGTERM.

#include "tests/recorder_sim/CameraStreams.h"
#include "tests/recorder_sim/EventScript.h"
#include "tests/recorder_sim/RecorderSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace dvr::sim;

// Turns the command line into one RecorderConfig, starts a RecorderSim with it and then plays
// scripted events and prints the simulator's text log until a signal arrives. Options are
// collected in a single pass, while settings that depend on several options are worked out after
// it, so the order of the options does not matter to them. The small parsers report failure by
// returning false, and main turns that into a message and exit code 2. The signals must be blocked
// before the simulator starts its threads, because the main loop waits for them itself.
constexpr const char* kUsage = R"(Usage: recorder-sim [options]

A simulated recorder: listens for the control connection on 127.0.0.1, base
port + 17, and answers login, rights, recorder information, camera titles,
settings, set groups, health and log requests. Runs until SIGINT or SIGTERM.
Prints "recorder-sim: base port P control port Q" once it listens, then a line
"recorder-sim: CMD_VIEW_FULL_FRAME V" or "recorder-sim: CMD_CHANNEL_MASK 0xMASK"
for each full-frame setting and channel mask it receives.

Options:
  --port P              base port (default 0: choose a free one)
  --channels N          4, 8 or 16 (default 4); gives the model code 4, 8 or 22
  --bind ADDRESS        listening address (default 127.0.0.1)
  --user ID:PASSWORD[:SETUP,SEARCH,PTZ[,LOGOUT[,HIDDEN]]]
                        an account (repeatable; replaces the default accounts
                        admin:1234 and user:1111); the rights are 0/1 flags, the
                        logout code 0..5 and a mask of hidden channels
  --cipher-key KEY      the 8-character password cipher key (default KORMEDAX)
  --model N             model word of the recorder information (overrides --channels)
  --version TEXT        firmware version text (default 1.5.7)
  --info-length N       send the recorder information cut or zero-padded to N bytes
                        (32 = the older form)
  --camera-title CH:TEXT
                        the title of channel CH (1..16)
  --log-text TEXT       the recorder's log text
  --log-file PATH       the recorder's log text: the bytes of the file as they are
                        (--log-text and --log-file are repeatable: the texts answer
                        the log requests in order, the last one every later request)
  --fail-setting CODE   refuse set groups holding this setting code (repeatable)
  --shuffle-settings SEED
                        report the settings in a shuffled order (a new one at each request)
  --group-answers LIST  answers to the next set groups, in order: applied, silent
                        (no answer) or failed:CODE, separated by commas; later groups
                        are answered as usual
  --max-logins N        answer "connection full" beyond N logged-in connections
  --login MODE          answer every login: normal, refuse, full, silent or drop
  --silent              answer nothing at all
  --events SCRIPT       DELAY:alarm|motion:MASK[,...]; DELAY in ms after the previous
                        event, the first after the first accepted login
  --stream-size WxH     picture size of the live streams (default 352x240)
  --stream-rate STD:DIV video standard pal or ntsc and rate divisor (default pal:1)
  --frames-per-block N  frames per live block with full frames (default 5)
  --key-interval N      a key frame every N frames (default 25)
  --start-time SECONDS  time stamp of a stream's first frame, UTC seconds since 1970
  --camera-streams      every live channel sends a camera's pictures (libx264,
                        about 2 Mbit/s, each channel its own scene) at the stream
                        size, 704x576 unless --stream-size says otherwise, at
                        pal:0 (25 frames a second) unless --stream-rate does; made
                        once at start-up and kept in the program's folder
  --camera-cache DIR    keep the camera streams in DIR instead ("none": nowhere)
  --stream-fault CH:KIND[:AFTER]
                        channel CH sends one bad block after AFTER good ones; KIND is
                        bad-length, oversize, overrun, huge-picture or drop
  --audio-interval MS   one 1536-byte datagram of live sound every MS ms
                        (default 512: real time)
  --audio-level N       level of the channels' speech-like sound, 0..32767
                        (default 8000)
  --search-day YYYY-MM-DD
                        a day of recordings on every channel for the remote search
                        (repeatable); other days hold nothing
  --block-seconds N     recorded seconds between two playback blocks (default: the
                        blocks' own frames)
  --refuse-playback     answer every playback start with "start failed"
  --help                this text

Live streams listen on base port + 1 .. + channels; each answers every
block request (FF FF A1 5E) with one block, paced in real time.
After CMD_AUDIO_ON the sound of the chosen channel (G.723 24 kbit/s) goes as
UDP datagrams from base port + 18 to the client that sent one there; what
arrives on base port + 19 (talk) is taken and logged.
)";

// Base 0 lets strtol take decimal, hexadecimal and octal text: "0x10" gives 16 and "010" gives 8.
// Both bounds are inclusive, and out keeps its old value on failure, so callers can preset a
// default.
bool parseInt(std::string_view text, long min, long max, long& out)
{
    // strtol needs text that ends in a null character, which a view cut out of a longer option
    // does not have.
    const std::string s(text);
    char* end = nullptr;
    // strtol reports overflow through errno alone and does not clear it on success, so a leftover
    // value would make good numbers fail.
    errno = 0;
    const long value = std::strtol(s.c_str(), &end, 0);
    // Empty text needs its own test: strtol would return 0 with end at the end of the string,
    // which looks like a complete number. The comparison of end refuses trailing characters, as in
    // "25fps".
    if (s.empty() || errno != 0 || end != s.c_str() + s.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and empty text gives one empty part, so the
// result has at least one element. The parts are views into the caller's text and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const size_t at = text.find(separator);
        // Without a further separator, at is npos and substr takes the whole rest, which becomes
        // the last part.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// Reads ID:PASSWORD with an optional list of rights. "bob:pw:1,0,1" has its colons at 3 and 6, so
// the password is the 6 - 3 - 1 = 2 characters from position 4. The ID must not be empty, but the
// password may be. The account can be partly filled when false is returned, so use it on success
// alone.
bool parseAccount(std::string_view text, Account& account)
{
    const size_t first = text.find(':');
    if (first == std::string_view::npos || first == 0) {
        return false;
    }
    // The second colon ends the password, so a password given here cannot hold a colon itself.
    const size_t second = text.find(':', first + 1);
    account.userId = std::string(text.substr(0, first));
    // If there is no second colon, the count wraps to a huge number and substr stops at the end of
    // the text.
    account.password = std::string(text.substr(first + 1, second - first - 1));
    account.rights = makeUserRights(true, true, true);
    if (second == std::string_view::npos) {
        return true;
    }
    const auto fields = split(text.substr(second + 1), ',');
    // Values for the fields that may be left out: with three fields the logout code and the
    // hidden-channel mask stay 0.
    long v[5] = {1, 1, 1, 0, 0};
    const long max[5] = {1, 1, 1, 255, 0xFFFF};
    // This must come before the loop: v and max have five elements, and the number of fields is
    // their index limit.
    if (fields.size() < 3 || fields.size() > 5) {
        return false;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!parseInt(fields[i], 0, max[i], v[i])) {
            return false;
        }
    }
    account.rights = makeUserRights(v[0] != 0, v[1] != 0, v[2] != 0, static_cast<uint8_t>(v[3]),
                                    static_cast<uint16_t>(v[4]));
    return true;
}

// Leaves answer untouched for an unknown name. The match is exact, including case.
bool parseLoginMode(std::string_view text, LoginAnswer& answer)
{
    static const std::pair<std::string_view, LoginAnswer> modes[] = {
        {"normal", LoginAnswer::Normal},
        {"refuse", LoginAnswer::Refuse},
        {"full", LoginAnswer::ConnectionFull},
        {"silent", LoginAnswer::Silent},
        {"drop", LoginAnswer::Drop}};
    for (const auto& [name, value] : modes) {
        if (text == name) {
            answer = value;
            return true;
        }
    }
    return false;
}

// Reads CH:KIND[:AFTER]: "3:drop:10" gives channel 3, DropMidBlock and afterBlocks 10, while
// "3:drop" gives afterBlocks 0. The channel may be written even when the kind then proves wrong,
// so the results count on success alone.
bool parseStreamFault(std::string_view text, int& channel, StreamFault& fault)
{
    static const std::pair<std::string_view, StreamFault::Kind> kinds[] = {
        {"bad-length", StreamFault::Kind::BadLengthText},
        {"oversize", StreamFault::Kind::OversizeLength},
        {"overrun", StreamFault::Kind::FrameOverrun},
        {"huge-picture", StreamFault::Kind::HugePicture},
        {"drop", StreamFault::Kind::DropMidBlock}};
    const auto fields = split(text, ':');
    long number = 0;
    // The field count is tested first, which makes fields[0] and, further down, fields[1] valid to
    // read. The channel is held to 1..16 here, not to the number of channels configured, which may
    // still change with a later option.
    if (fields.size() < 2 || fields.size() > 3 || !parseInt(fields[0], 1, 16, number)) {
        return false;
    }
    channel = static_cast<int>(number);
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const auto& entry) { return entry.first == fields[1]; });
    if (kind == std::end(kinds)) {
        return false;
    }
    fault.kind = kind->second;
    long after = 0;
    if (fields.size() == 3 && !parseInt(fields[2], 0, 1000000, after)) {
        return false;
    }
    fault.afterBlocks = static_cast<int>(after);
    return true;
}

// Returns the exit code 2 so that main can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "recorder-sim: %s\nTry recorder-sim --help.\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    RecorderConfig config;
    // A long manual run must not keep every block it sent.
    config.stream.keepSentBlocks = false;
    std::vector<Account> accounts;
    std::vector<ScriptedEvent> events;
    std::vector<std::string> logTexts;
    // Negative means the option was not given; 0 cannot serve for that, as it is a valid length.
    long infoLength = -1;
    std::vector<SimDate> searchDays;
    bool cameraStreams = false;
    // These two record what the user chose, so that the camera defaults applied after the loop do
    // not override an explicit size or rate.
    bool sizeGiven = false;
    bool rateGiven = false;
    std::error_code noFolder;
    // The link names the running program, so the cache lands beside it whatever the working
    // directory is. The error code keeps a failed read from throwing; the path is then empty, the
    // same value as "--camera-cache none" gives.
    std::filesystem::path cameraCache =
        std::filesystem::read_symlink("/proc/self/exe", noFolder).parent_path();

    // Options without a value are handled first and continue; everything below them takes the next
    // argument as its value, even one that begins with dashes.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--silent") {
            config.defaultScript.silent = true;
            continue;
        }
        if (option == "--refuse-playback") {
            config.search.refusePlaybackStart = true;
            continue;
        }
        if (option == "--camera-streams") {
            cameraStreams = true;
            continue;
        }
        // A last argument that is not one of the flags above ends here, whether it is unknown or
        // lacks its value, hence the double wording.
        if (i + 1 >= argc) {
            return fail("unknown option or missing value: " + std::string(option));
        }
        const std::string_view value = argv[++i];
        long number = 0;
        const std::string bad = "bad value for " + std::string(option) + ": " + std::string(value);
        if (option == "--port") {
            // The highest port in use is the base port + 19, so the base stops at 65516 and the
            // sum still fits into 16 bits.
            if (!parseInt(value, 0, 65535 - 19, number)) {
                return fail(bad);
            }
            config.basePort = static_cast<uint16_t>(number);
        } else if (option == "--channels") {
            if (!parseInt(value, 1, 16, number) || (number != 4 && number != 8 && number != 16)) {
                return fail(bad);
            }
            config.channels = static_cast<int>(number);
        } else if (option == "--bind") {
            config.bindAddress = std::string(value);
        } else if (option == "--user") {
            Account account;
            if (!parseAccount(value, account)) {
                return fail(bad);
            }
            accounts.push_back(account);
        } else if (option == "--cipher-key") {
            config.cipherKey = std::string(value);
        } else if (option == "--model") {
            if (!parseInt(value, 0, 0x7FFFFFFF, number)) {
                return fail(bad);
            }
            config.model = static_cast<uint32_t>(number);
        } else if (option == "--version") {
            // The version text is held in three places, the recorder information, the health data
            // and the settings; they must be set together or the answers would contradict each
            // other.
            config.versionText = std::string(value);
            config.health.version = config.versionText;
            config.setSetting(CFG_VERSION_TEXT, Bytes(value.begin(), value.end()));
        } else if (option == "--info-length") {
            if (!parseInt(value, 0, 4096, infoLength)) {
                return fail(bad);
            }
        } else if (option == "--camera-title") {
            // The first colon alone separates, so the title may contain more: "3:Gate: north"
            // names channel 3 "Gate: north".
            const size_t colon = value.find(':');
            if (colon == std::string_view::npos ||
                !parseInt(value.substr(0, colon), 1, 16, number)) {
                return fail(bad);
            }
            config.setCameraTitle(static_cast<int>(number), value.substr(colon + 1));
        } else if (option == "--log-text") {
            logTexts.emplace_back(value);
        } else if (option == "--log-file") {
            std::ifstream in{std::string(value), std::ios::binary};
            std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The buffer iterators do not touch the stream's state, so this test sees a failed
            // open. An empty file is accepted as an empty text.
            if (!in) {
                return fail("cannot read the log file " + std::string(value));
            }
            logTexts.push_back(std::move(text));
        } else if (option == "--fail-setting") {
            if (!parseInt(value, 0, 0x7FFFFFFF, number)) {
                return fail(bad);
            }
            config.failingSettings.insert(static_cast<uint32_t>(number));
        } else if (option == "--shuffle-settings") {
            if (!parseInt(value, 0, 0x7FFFFFFF, number)) {
                return fail(bad);
            }
            config.shuffleSeed = static_cast<uint32_t>(number);
        } else if (option == "--group-answers") {
            for (std::string_view item : split(value, ',')) {
                // A default-constructed answer stands for "applied", which is why that word needs
                // no assignment below.
                GroupAnswer answer;
                if (item == "silent") {
                    // Repeating the option adds to the list: the answers are appended in the order
                    // they were given.
                    answer.kind = GroupAnswer::Kind::Silent;
                } else if (item.substr(0, 7) == "failed:" &&
                           parseInt(item.substr(7), 0, 0x7FFFFFFF, number)) {
                    answer = {GroupAnswer::Kind::Failed, static_cast<uint32_t>(number)};
                } else if (item != "applied") {
                    return fail(bad);
                }
                config.groupAnswers.push_back(answer);
            }
        } else if (option == "--max-logins") {
            if (!parseInt(value, 0, 1000, number)) {
                return fail(bad);
            }
            config.maxLoggedIn = static_cast<int>(number);
        } else if (option == "--login") {
            if (!parseLoginMode(value, config.defaultScript.login)) {
                return fail(bad);
            }
        } else if (option == "--events") {
            const auto parsed = parseEventScript(value);
            if (!parsed) {
                return fail(bad);
            }
            // A second script replaces the first, unlike the log texts, which add up.
            events = *parsed;
        } else if (option == "--stream-size") {
            const auto fields = split(value, 'x');
            long width = 0;
            long height = 0;
            // Splitting at 'x' rules out hexadecimal here: "0x160x240" falls into three parts and
            // is refused. Odd widths and heights are refused too, so 353x240 fails while 352x240
            // passes.
            if (fields.size() != 2 || !parseInt(fields[0], 16, 1920, width) ||
                !parseInt(fields[1], 16, 1088, height) || width % 2 != 0 || height % 2 != 0) {
                return fail(bad);
            }
            config.stream.width = static_cast<int>(width);
            config.stream.height = static_cast<int>(height);
            sizeGiven = true;
        } else if (option == "--camera-cache") {
            cameraCache = value == "none" ? std::filesystem::path() : std::filesystem::path(value);
        } else if (option == "--stream-rate") {
            const auto fields = split(value, ':');
            if (fields.size() != 2 || (fields[0] != "pal" && fields[0] != "ntsc") ||
                !parseInt(fields[1], 0, 255, number)) {
                return fail(bad);
            }
            config.stream.videoStandard = fields[0] == "pal" ? 1 : 0;
            config.stream.rateDivisor = static_cast<uint8_t>(number);
            rateGiven = true;
        } else if (option == "--frames-per-block") {
            if (!parseInt(value, 1, 100, number)) {
                return fail(bad);
            }
            config.stream.framesPerBlock = static_cast<int>(number);
        } else if (option == "--key-interval") {
            if (!parseInt(value, 1, 10000, number)) {
                return fail(bad);
            }
            config.stream.keyInterval = static_cast<int>(number);
        } else if (option == "--start-time") {
            if (!parseInt(value, 0, 0xFFFFFFFFL, number)) {
                return fail(bad);
            }
            config.stream.startSeconds = static_cast<uint32_t>(number);
        } else if (option == "--audio-interval") {
            if (!parseInt(value, 1, 60000, number)) {
                return fail(bad);
            }
            config.audio.datagramInterval = std::chrono::milliseconds(number);
        } else if (option == "--audio-level") {
            if (!parseInt(value, 0, 32767, number)) {
                return fail(bad);
            }
            config.audio.level = static_cast<double>(number);
        } else if (option == "--search-day") {
            int year = 0;
            int month = 0;
            int day = 0;
            if (std::sscanf(std::string(value).c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) {
                return fail(bad);
            }
            searchDays.emplace_back(year, month, day);
        } else if (option == "--block-seconds") {
            if (!parseInt(value, 1, 86400, number)) {
                return fail(bad);
            }
            config.search.blockSeconds = static_cast<uint32_t>(number);
        } else if (option == "--stream-fault") {
            int channel = 0;
            StreamFault fault;
            if (!parseStreamFault(value, channel, fault)) {
                return fail(bad);
            }
            // There is one fault per channel, and a later option for the same channel replaces the
            // earlier one.
            config.stream.faults[channel] = fault;
        } else {
            return fail("unknown option: " + std::string(option));
        }
    }
    // Replacing the list as a whole means that a single --user drops both default accounts.
    if (!accounts.empty()) {
        config.accounts = accounts;
    }
    if (!logTexts.empty()) {
        // The last text is kept apart because it answers all requests after the queue has run out.
        // With A, B and C given, logText is C and logTexts holds A and B; with one text the queue
        // is empty.
        config.logText = logTexts.back();
        logTexts.pop_back();
        config.logTexts = logTexts;
    }
    // The reported administrator password follows the accounts and the key.
    if (const Account* admin = config.findAccount("admin")) {
        // This relies on the final account list and cipher key, so it has to stay behind the
        // option loop and the account replacement. If the given accounts include no "admin", the
        // step is skipped.
        config.setPassword("admin", std::string(admin->password));
    }
    for (const SimDate& day : searchDays) {
        // Built after the loop because --channels may follow --search-day. Naming a day twice
        // gives one entry.
        config.search.calendar[day] = demoDayMap(config.channels);
    }
    if (infoLength >= 0) {
        // Taken once the other options are in the configuration, so the cut or padded body carries
        // their values. A length of 32 keeps the first 32 bytes, and one beyond the natural size
        // appends zeros.
        Bytes info = config.dvrInfo();
        info.resize(static_cast<size_t>(infoLength), 0);
        config.dvrInfoBody = info;
    }

    if (cameraStreams) {
        if (!sizeGiven) {
            config.stream.width = 704;
            config.stream.height = 576;
        }
        // A camera's whole frame rate: divisor 0 (PAL: 25 frames a second).
        if (!rateGiven) {
            config.stream.videoStandard = 1;
            config.stream.rateDivisor = 0;
        }
        std::string error;
        // Uses the size settled just above, so the defaults must be applied first. The signals are
        // not blocked yet, so an interrupt while the streams are being made still ends the program
        // in the default way.
        config.stream.camera = makeCameraStreams(config.channels, config.stream.width,
                                                 config.stream.height, 2 * CameraStreams::kKeyInterval,
                                                 cameraCache, error);
        if (!config.stream.camera) {
            std::fprintf(stderr, "recorder-sim: --camera-streams: %s\n", error.c_str());
            return 2;
        }
    }

    // A reader that closed our standard output must not end the recorder: the
    // text log's lines are then lost, nothing else.
    std::signal(SIGPIPE, SIG_IGN);
    // The threads of the simulator inherit this mask; the main thread takes the
    // signals with sigtimedwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must precede the start of the simulator: a thread with these signals unblocked could receive
    // one, and its default action would end the process without sim.stop(). A signal that arrives
    // during start-up stays pending and is taken by the first wait of the loop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    RecorderSim sim(config);
    if (!sim.start()) {
        return fail("cannot listen on the control port");
    }
    // The ports come from the simulator, not from the configuration, since base port 0 asks for a
    // free one.
    std::printf("recorder-sim: base port %u control port %u\n", sim.basePort(), sim.controlPort());
    // Output to a pipe is buffered in large blocks, so without the flush a program waiting for
    // this line would not see it.
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    size_t nextEvent = 0;
    bool eventsStarted = false;
    // Has no meaning until eventsStarted is true.
    Clock::time_point due;
    // 20 million nanoseconds are 20 ms, the pace of the loop: log lines and events can be late by
    // about that much.
    const timespec tick{0, 20 * 1000 * 1000};
    size_t linesPrinted = 0;
    // A taken signal returns its positive number and ends the loop. A timeout or an interrupted
    // wait returns -1 and runs the body once.
    while (sigtimedwait(&signals, nullptr, &tick) < 0) {
        // Asking for the size first avoids fetching the whole log about 50 times a second. Lines
        // added between the two calls are printed in this pass as well, because the inner loop
        // goes by the fetched list.
        if (sim.textLogSize() > linesPrinted) {
            const std::vector<std::string> lines = sim.textLog();
            for (; linesPrinted < lines.size(); ++linesPrinted) {
                std::printf("recorder-sim: %s\n", lines[linesPrinted].c_str());
            }
            std::fflush(stdout);
        }
        // A timeout of zero makes this a poll, so the loop keeps its pace. The first delay runs
        // from the pass that notices the login, and the test for an empty script protects
        // events[0].
        if (!eventsStarted && !events.empty() &&
            sim.waitForLogins(1, std::chrono::milliseconds(0))) {
            eventsStarted = true;
            due = Clock::now() + events[0].delay;
        }
        // A loop rather than a single test, since several events can fall due within one tick, for
        // example those with a delay of 0.
        while (eventsStarted && nextEvent < events.size() && Clock::now() >= due) {
            const ScriptedEvent& event = events[nextEvent];
            Bytes body;
            appendU32(body, event.mask);
            sim.sendToLoggedIn(event.code, body);
            if (++nextEvent < events.size()) {
                // Adding to the planned time instead of the current one keeps lateness from piling
                // up: with delays of 100 and 50 ms the second event is due at 150 ms even if the
                // first went out at 112.
                due += events[nextEvent].delay;
            }
        }
    }
    sim.stop();
    return 0;
}
