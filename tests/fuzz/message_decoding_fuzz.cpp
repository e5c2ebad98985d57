// The control stream's message decoding: the same bytes fed at once and in
// pieces give the same messages; every message body goes through the record
// decoders and the settings mirror.

#include "tests/fuzz/FuzzSupport.h"
#include "viewer/protocol/DvrInfo.h"
#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/HealthReport.h"
#include "viewer/protocol/MessageDecoder.h"
#include "viewer/protocol/UserRights.h"

#include <span>
#include <vector>

using dvr::fuzz::require;

namespace {

// Messages finished before a failure stay in the list, so two runs that both fail are still
// compared on what they decoded up to that point.
struct Decoded {
    std::vector<dvr::Message> messages;
    bool failed = false;
};

// Feeds `data` in pieces of `piece` bytes (all at once for 0).
Decoded decode(std::span<const uint8_t> data, std::size_t piece)
{
    Decoded out;
    dvr::MessageDecoder decoder;
    std::size_t at = 0;
    while (at < data.size() && !out.failed) {
        const std::size_t n = piece == 0 ? data.size() - at : std::min(piece, data.size() - at);
        std::span<const uint8_t> chunk = data.subspan(at, n);
        // One chunk can end a message and begin the next, so the rest is fed again until it is
        // used up. The decoder lives outside both loops and carries a partial message from one
        // piece to the next.
        while (!chunk.empty()) {
            std::size_t consumed = 0;
            const dvr::DecodeStatus status = decoder.feed(chunk, consumed);
            require(consumed <= chunk.size(), "feed takes what it was given at most");
            chunk = chunk.subspan(consumed);
            if (status == dvr::DecodeStatus::MessageReady) {
                out.messages.push_back(decoder.takeMessage());
            } else if (status == dvr::DecodeStatus::BodyTooLarge) {
                out.failed = true;
                // This leaves only the inner loop; the outer one stops because it tests failed as
                // well.
                break;
            } else {
                // Without this check, a decoder that asked for more while leaving bytes unread
                // could keep the inner loop running forever.
                require(chunk.empty(), "NeedMore only when the data ran out");
            }
        }
        at += n;
    }
    return out;
}

// The span has a fixed extent, so the body must hold at least kSize bytes. Longer bodies are
// decoded from their first kSize bytes and shorter ones are skipped. The result is dropped: the
// point is that decoding runs on arbitrary bytes.
template <typename Record>
void decodeIfLongEnough(const std::vector<uint8_t>& body)
{
    if (body.size() >= Record::kSize)
        (void)Record::decode(std::span<const uint8_t, Record::kSize>(body.data(), Record::kSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte only picks a piece length from 1 to 64 and is not part of the stream: 7 gives
    // pieces of 8 bytes, 64 gives 1.
    const std::size_t piece = 1 + data[0] % 64;
    const std::span<const uint8_t> stream(data + 1, size - 1);
    const Decoded whole = decode(stream, 0);
    const Decoded pieces = decode(stream, piece);
    require(whole.failed == pieces.failed, "pieces fail as the whole");
    // Equal counts are required before the loop, which uses one index for both lists.
    require(whole.messages.size() == pieces.messages.size(), "pieces give as many messages");
    // One settings object takes all the replies, so each is applied on top of what the earlier
    // ones left.
    DvrSettings settings;
    for (std::size_t i = 0; i < whole.messages.size(); ++i) {
        const dvr::Message& m = whole.messages[i];
        require(m.code == pieces.messages[i].code && m.body == pieces.messages[i].body,
                "pieces give the same messages");
        require(m.body.size() <= static_cast<std::size_t>(CommandHeader::kMaxBodyLength),
                "bodies are bounded");
        decodeIfLongEnough<DvrInfo>(m.body);
        decodeIfLongEnough<UserRights>(m.body);
        decodeIfLongEnough<HealthReport>(m.body);
        (void)settings.applyReply(m.code, m.body);
        // What goes back on the wire decodes to the same message.
        const std::vector<uint8_t> wire = m.encode();
        const Decoded again = decode(wire, 0);
        require(again.messages.size() == 1 && again.messages[0].body == m.body,
                "an encoded message decodes again");
    }
    return 0;
}
