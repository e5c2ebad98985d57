/*
 * Checks the 20-byte header in front of each message and the decoder that cuts a byte stream back
 * into messages. The header gives the code and the body length; the decoder gathers that many
 * bytes, reports the message as ready and waits until it is taken. Bytes reach it either through
 * feed(), which copies from the caller's data, or through readBuffer() and commit(), which let a
 * reader fill the decoder's own buffer. Expected headers are put together by hand here, so an
 * encoder error cannot hide a matching decoder error.
 */
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/CommandHeader.h"
#include "viewer/protocol/MessageDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A header written out byte by byte, independent of the encoder.
Bytes rawHeader(uint32_t code, uint32_t complement, int32_t length, bool goodSync = true)
{
    // Eight sync bytes come first, followed by three four-byte numbers. The complement is passed
    // in rather than computed, so that a test can supply a wrong one.
    Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55};
    if (!goodSync)
        b[3] = 0x00;
    // The length is written as its unsigned bit pattern, so -5 goes out as FB FF FF FF.
    for (uint32_t v : {code, complement, static_cast<uint32_t>(length)}) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return b;
}

void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Feeds the stream through the decoder in pieces of `piece` bytes and collects the
// messages until the data runs out or an error stops it.
struct Decoded {
    std::vector<dvr::Message> messages;
    dvr::DecodeStatus last = dvr::DecodeStatus::NeedMore;
};

Decoded decodeAll(const Bytes& stream, std::size_t piece)
{
    dvr::MessageDecoder decoder;
    Decoded out;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t n = std::min(piece, stream.size() - at);
        std::size_t pos = 0;
        // A feed may use less than it was offered, because it stops at the end of a message. The
        // rest of the piece is offered again until it is used up.
        while (pos < n) {
            std::size_t used = 0;
            out.last = decoder.feed(std::span(stream).subspan(at + pos, n - pos), used);
            pos += used;
            // The message has to be taken before the next feed. A decoder holding a finished
            // message consumes nothing, so this loop would never advance.
            if (out.last == dvr::DecodeStatus::MessageReady)
                out.messages.push_back(decoder.takeMessage());
            else if (out.last == dvr::DecodeStatus::BodyTooLarge)
                return out;
        }
        at += n;
    }
    return out;
}

TEST(CommandHeader, GetDvrInfoIsTheKnownTwentyBytes)
{
    const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x01, 0x00,
                            0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(dvr::dvrInfoRequest().encode(), expected);
}

TEST(CommandHeader, PresetGotoChannel3Preset7)
{
    // 0xFFFFFFEF is 0x10 with all its bits inverted, and 8 is the size of the two numbers in the
    // body.
    Bytes expected = rawHeader(0x10, 0xFFFFFFEF, 8);
    // Channels are counted from 0 on the wire, so channel 3 is sent as 2, while the preset number
    // goes out unchanged.
    append(expected, {0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
    EXPECT_EQ(dvr::presetCommand(CMD_PRESET_GOTO, 2, 7).encode(), expected);
}

TEST(CommandHeader, ComplementOfHighCodes)
{
    const auto bytes = CommandHeader::make(0x1000000E, 16).encode();
    // The inversion covers all 32 bits: 0x1000000E becomes 0xEFFFFFF1, with the top digit changed
    // as well.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), rawHeader(0x1000000E, 0xEFFFFFF1, 16));
}

TEST(CommandHeader, DecodeReportsButDoesNotRejectBadSyncOrComplement)
{
    const Bytes raw = rawHeader(RSP_LOGIN_OK, 0x12345678, 0, false);
    // Decoding still yields the code and length of a damaged header and only records what was
    // wrong, which leaves the decision to the caller.
    const CommandHeader h = CommandHeader::decode(std::span<const uint8_t, 20>(raw.data(), 20));
    EXPECT_EQ(h.code, RSP_LOGIN_OK);
    EXPECT_FALSE(h.syncValid);
    EXPECT_FALSE(h.complementValid());
    EXPECT_EQ(h.bodyBytes(), 0u);

    const Bytes good = rawHeader(RSP_HEALTH, ~RSP_HEALTH, 116);
    const CommandHeader g = CommandHeader::decode(std::span<const uint8_t, 20>(good.data(), 20));
    EXPECT_TRUE(g.syncValid);
    EXPECT_TRUE(g.complementValid());
    EXPECT_EQ(g.bodyBytes(), 116u);
}

TEST(MessageDecoder, WrongHeadersAreDispatchedByCodeAndReadBackToBack)
{
    Bytes stream = rawHeader(RSP_LOGIN_OK, 0, 0, false); // bad sync and complement
    append(stream, rawHeader(RSP_ALARM_EVENT, ~RSP_ALARM_EVENT, 4));
    append(stream, {0x05, 0x00, 0x00, 0x00});
    // The body of an unknown code has to be read in full too, otherwise its bytes would be taken
    // for the next header.
    append(stream, rawHeader(0x7777, ~0x7777u, 10)); // unknown code, 10-byte body
    append(stream, Bytes(10, 0xAB));
    // A negative length counts as zero. Taken as unsigned it would be a huge body that swallows
    // the header behind it.
    append(stream, rawHeader(RSP_LOGIN_FAILED, ~RSP_LOGIN_FAILED, -5)); // negative: no body
    append(stream, rawHeader(RSP_SETTINGS_END, ~RSP_SETTINGS_END, 0));

    // Single bytes split every field, 7 cuts across field borders, 20 matches the header size, and
    // the last size delivers all five messages in one piece. The result must be the same each
    // time.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{20}, stream.size()}) {
        SCOPED_TRACE(piece);
        const Decoded d = decodeAll(stream, piece);
        ASSERT_EQ(d.messages.size(), 5u);
        EXPECT_EQ(d.messages[0].code, RSP_LOGIN_OK);
        EXPECT_TRUE(d.messages[0].body.empty());
        EXPECT_EQ(d.messages[1].code, RSP_ALARM_EVENT);
        EXPECT_EQ(d.messages[1].body, (Bytes{0x05, 0, 0, 0}));
        EXPECT_EQ(d.messages[2].code, 0x7777u);
        EXPECT_EQ(d.messages[2].body, Bytes(10, 0xAB));
        EXPECT_EQ(d.messages[3].code, RSP_LOGIN_FAILED);
        EXPECT_TRUE(d.messages[3].body.empty());
        EXPECT_EQ(d.messages[4].code, RSP_SETTINGS_END);
    }
}

TEST(MessageDecoder, LongBodiesAreAskedForInPiecesOfAtMost50000)
{
    dvr::MessageDecoder decoder;
    const Bytes head = rawHeader(RSP_LOG_TEXT, ~RSP_LOG_TEXT, 120000);
    // A fresh decoder asks for exactly one header, since the body length is unknown until that has
    // been read.
    auto buf = decoder.readBuffer();
    ASSERT_EQ(buf.size(), 20u);
    std::copy(head.begin(), head.end(), buf.begin());
    ASSERT_EQ(decoder.commit(20), dvr::DecodeStatus::NeedMore);

    // Reads that deliver less than asked, as recv may.
    std::vector<std::size_t> asked;
    std::size_t total = 0;
    dvr::DecodeStatus status = dvr::DecodeStatus::NeedMore;
    while (status == dvr::DecodeStatus::NeedMore) {
        buf = decoder.readBuffer();
        asked.push_back(buf.size());
        // Delivering at most 30000 bytes leaves the first request for 50000 partly filled, so the
        // decoder must continue at the right offset instead of assuming a full read.
        const std::size_t n = std::min<std::size_t>(buf.size(), 30000);
        for (std::size_t i = 0; i < n; ++i)
            buf[i] = static_cast<uint8_t>((total + i) % 251);
        total += n;
        status = decoder.commit(n);
    }
    ASSERT_EQ(status, dvr::DecodeStatus::MessageReady);
    EXPECT_EQ(asked.front(), 50000u);
    for (std::size_t a : asked)
        EXPECT_LE(a, 50000u);
    const dvr::Message m = decoder.takeMessage();
    ASSERT_EQ(m.body.size(), 120000u);
    // Checking one byte in 997 is enough to notice a misplaced piece without testing all 120000.
    for (std::size_t i = 0; i < m.body.size(); i += 997)
        ASSERT_EQ(m.body[i], i % 251) << i;
    EXPECT_EQ(decoder.readBuffer().size(), 20u); // ready for the next header
}

TEST(MessageDecoder, BodyAboveOneMebibyteIsAProtocolError)
{
    // The limit itself, 1048576 bytes, is still accepted; one byte more is not.
    Bytes atLimit = rawHeader(RSP_LOG_TEXT, ~RSP_LOG_TEXT, 1 << 20);
    atLimit.resize(atLimit.size() + (1 << 20), 'x');
    const Decoded ok = decodeAll(atLimit, 65536);
    ASSERT_EQ(ok.messages.size(), 1u);
    EXPECT_EQ(ok.messages[0].body.size(), std::size_t{1} << 20);

    // No body bytes follow this header, so the error comes from the announced length alone, before
    // any body is read. The valid header behind it shows whether decoding wrongly went on.
    Bytes over = rawHeader(RSP_LOG_TEXT, ~RSP_LOG_TEXT, (1 << 20) + 1);
    append(over, rawHeader(RSP_LOGIN_OK, ~RSP_LOGIN_OK, 0));
    const Decoded bad = decodeAll(over, over.size());
    EXPECT_EQ(bad.last, dvr::DecodeStatus::BodyTooLarge);
    EXPECT_TRUE(bad.messages.empty());

    // After the error nothing more is taken until reset().
    dvr::MessageDecoder decoder;
    std::size_t used = 0;
    EXPECT_EQ(decoder.feed(over, used), dvr::DecodeStatus::BodyTooLarge);
    // The offending header itself is consumed, and nothing after it.
    EXPECT_EQ(used, 20u);
    // An empty buffer tells a caller that fills it directly that there is nothing left to read.
    EXPECT_TRUE(decoder.readBuffer().empty());
    EXPECT_EQ(decoder.feed(std::span(over).subspan(20), used), dvr::DecodeStatus::BodyTooLarge);
    // The variable still held 20 from the call before, so this also shows that a refused feed sets
    // the count to 0.
    EXPECT_EQ(used, 0u);
    decoder.reset();
    // After the reset the next byte is taken as the start of a header, so the caller has to resume
    // at a message boundary, as here at offset 20.
    EXPECT_EQ(decoder.feed(std::span(over).subspan(20), used), dvr::DecodeStatus::MessageReady);
    EXPECT_EQ(decoder.takeMessage().code, RSP_LOGIN_OK);
}

TEST(MessageDecoder, StopsAtTheEndOfEachMessage)
{
    Bytes stream = rawHeader(RSP_MOTION_EVENT, ~RSP_MOTION_EVENT, 4);
    append(stream, {1, 0, 0, 0});
    append(stream, rawHeader(RSP_MOTION_EVENT, ~RSP_MOTION_EVENT, 4));
    append(stream, {2, 0, 0, 0});
    dvr::MessageDecoder decoder;
    std::size_t used = 0;
    ASSERT_EQ(decoder.feed(stream, used), dvr::DecodeStatus::MessageReady);
    // 20 header bytes and 4 body bytes are used, although 48 were offered.
    EXPECT_EQ(used, 24u);
    // Until the message is taken, nothing more is consumed.
    std::size_t again = 0;
    EXPECT_EQ(decoder.feed(std::span(stream).subspan(used), again), dvr::DecodeStatus::MessageReady);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(decoder.takeMessage().body[0], 1);
    // The offset is still 24, because the refused feed before it consumed nothing.
    ASSERT_EQ(decoder.feed(std::span(stream).subspan(used), again), dvr::DecodeStatus::MessageReady);
    EXPECT_EQ(decoder.takeMessage().body[0], 2);
}

TEST(MessageDecoder, RandomMessagesComeBackWhateverTheReadSizes)
{
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition, and the shift drops the low bits, which are the
        // least random ones in this kind of generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 50; ++round) {
        Bytes stream;
        std::vector<dvr::Message> sent;
        for (int i = 0; i < 20; ++i) {
            dvr::Message m;
            m.code = next();
            // The remainder is taken while the number is unsigned and the cast comes before the
            // subtraction, which gives -50 to 349. Zero and negative lengths both leave the body
            // empty.
            const int32_t length = static_cast<int32_t>(next() % 400) - 50; // some negative
            for (int32_t k = 0; k < length; ++k)
                m.body.push_back(static_cast<uint8_t>(next()));
            // The complement is random and the sync is broken about half the time, and neither may
            // affect the result. The order in which these two arguments are evaluated is up to the
            // compiler, so the exact values can differ between builds.
            append(stream, rawHeader(m.code, next(), length, next() % 2 == 0));
            append(stream, m.body);
            // The move comes last because the stream still needed the body.
            sent.push_back(std::move(m));
        }
        // Pieces are 1 to 300 bytes long, so some cut a message apart and others hold several at
        // once.
        const Decoded d = decodeAll(stream, 1 + next() % 300);
        ASSERT_EQ(d.messages.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(d.messages[i].code, sent[i].code);
            EXPECT_EQ(d.messages[i].body, sent[i].body);
        }
    }
}

} // namespace
