// Writes the seed corpora of the fuzz targets from the test fixtures:
//     fuzz_seeds <corpus folder>
// Each target's seeds land in <corpus folder>/<target>/, over the files of
// the same names. Kept small: the corpora live in the repository.

#include "media/CG723Coder.h"
#include "tests/fixtures/RecordingFileFixtures.h"
#include "tests/fixtures/StreamFixtures.h"
#include "tests/unit/viewer/ScriptedRecorder.h"
#include "viewer/address/AddressRecord.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Set once in main before any corpus is written; seed builds every path from it.
fs::path g_root;

// Opening the stream truncates an existing file, so a repeated run replaces a seed instead of
// adding to it.
void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the characters without a terminating zero; callers that want one in the message add it to
// the string.
Bytes text(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Joins the parts in order. A part may be a braced byte list, which is how callers put a control
// byte in front: {{7}, login} is the byte 7 followed by the login messages.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<dvr::test::FixtureBlock> smallBlocks(int frames, int channel = 0)
{
    dvr::test::ChannelStreamSpec spec;
    spec.channel = channel;
    spec.width = 32;
    spec.height = 32;
    spec.frameCount = frames;
    spec.keyInterval = 3;
    spec.framesPerBlock = 3;
    return dvr::test::makeChannelBlocks(spec);
}

void recordings()
{
    const auto blocks = smallBlocks(5);
    const Bytes live = dvr::test::makeLiveRecording(blocks);
    const Bytes interrupted = dvr::test::makeInterruptedLiveRecording(blocks);
    const Bytes download = dvr::test::makeDownloadRecording(blocks, true);
    const Bytes backup = dvr::test::makeRecorderBackup(blocks);
    // Both broken variants start from the interrupted recording. This one keeps its length but has
    // every bit of its middle byte flipped; the torn one keeps the first two thirds, so 1000 bytes
    // become 666.
    Bytes damaged = interrupted;
    damaged[damaged.size() / 2] ^= 0xFF;
    Bytes torn = interrupted;
    torn.resize(torn.size() * 2 / 3);
    // These targets share the same six files, since a whole recording is a useful start for each.
    for (const char* target : {"frame_index", "player_open", "avi_input"}) {
        seed(target, "live", live);
        seed(target, "interrupted", interrupted);
        seed(target, "download", download);
        seed(target, "backup", backup);
        seed(target, "damaged", damaged);
        seed(target, "torn", torn);
    }
}

void streams()
{
    Bytes stream;
    for (const auto& block : smallBlocks(6))
        stream = cat({stream, dvr::test::makeStreamBlock(block)});
    seed("live_stream", "blocks", stream);
    Bytes sized;
    // Unlike the live_stream seed, where blocks simply follow one another, each block here carries
    // the two length bytes that the live_recorder target reads, low byte first: a block of 600
    // bytes is preceded by 58 02 in hex. Two bytes can only express sizes up to 65535, so the
    // fixture blocks have to stay below that.
    for (const auto& block : smallBlocks(4, 2)) {
        const Bytes b = dvr::test::makeStreamBlock(block);
        sized = cat({sized, {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8)}, b});
    }
    seed("live_recorder", "blocks", sized);
}

void messages()
{
    using namespace dvr::test;
    const Bytes login = cat({wireMessage(RSP_LOGIN_OK), wireMessage(RSP_USER_RIGHTS, rightsBody(1, 1, 1, 0)),
                             wireMessage(RSP_DVR_INFO, dvrInfoBody(4, "1.5.7"))});
    const Bytes open = cat({wireMessage(RSP_LOG_TEXT, text(std::string("log line") + '\0')),
                            wireMessage(RSP_ALARM_EVENT, Bytes(8, 1)),
                            wireMessage(RSP_MOTION_EVENT, Bytes(8, 2)),
                            wireMessage(RSP_HEALTH, Bytes(116, 0)),
                            wireMessage(RSP_SETTINGS_END), wireMessage(RSP_GROUP_APPLIED)});
    // The leading byte sets the piece length in the message_decoding target: 7 feeds the login
    // messages in pieces of 8 bytes, and the 1 below feeds the others in pieces of 2.
    seed("message_decoding", "login", cat({{7}, login}));
    seed("message_decoding", "open", cat({{1}, open}));
    seed("control_stream", "login", cat({{1}, wireMessage(RSP_LOG_TEXT, text(std::string("x") + '\0'))}));
    seed("control_stream", "open", cat({{0}, open}));
}

void settings()
{
    seed("settings_ini", "viewer",
         text("[SETTING]\r\nOSD=3\r\nRECDIR=C:\\DVRBACKUP\\\r\nVIEWALARM=1\r\nVIEWMOTION=1\r\n"
              "VIEWFRAME=1\r\nFONTCOLOR=0\r\nVERSION=1.0.0\r\n\r\n\r\n"));
    // Covers irregular input: a key before any section, spaces around the equals sign, an empty
    // key, a line without an equals sign, bare line feeds, and section and key names that differ
    // only in case.
    seed("settings_ini", "odd", text("key=value\n[a]\nx = y \n=no\nnoequals\n[A]\nX=z\n"));

    AddressRecord a;
    std::snprintf(a.name.data(), a.name.size(), "%s", "Office");
    std::snprintf(a.address.data(), a.address.size(), "%s", "192.168.0.10");
    std::snprintf(a.port.data(), a.port.size(), "%s", "5000");
    std::snprintf(a.user.data(), a.user.size(), "%s", "admin");
    // The second record starts as a copy, so the two differ only in the name set next.
    AddressRecord b = a;
    std::snprintf(b.name.data(), b.name.size(), "%s", "Shop");
    const auto ea = a.encode();
    const auto eb = b.encode();
    seed("address_dat", "two", cat({Bytes(ea.begin(), ea.end()), Bytes(eb.begin(), eb.end())}));
}

void sound()
{
    // Codes take three bits a sample, so 960 samples fill exactly 360 bytes, or 120 whole groups
    // of three.
    std::vector<int16_t> pcm(960);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1));
    Bytes codes(pcm.size() * 3 / 8);
    CG723Coder coder;
    coder.Encode(pcm.data(), static_cast<int32_t>(pcm.size()), codes.data(),
                 static_cast<int32_t>(codes.size()));
    // The g723 target takes the first byte as its piece length: 4 gives 3 * (1 + 4) = 15 bytes, so
    // the 360 code bytes are decoded in 24 equal pieces.
    seed("g723", "sine", cat({{4}, codes}));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // Must be set before the calls below, which all write under it.
    g_root = argv[1];
    recordings();
    streams();
    messages();
    settings();
    sound();
    return 0;
}
