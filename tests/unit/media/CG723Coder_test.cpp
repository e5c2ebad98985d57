// CG723Coder's block interface: counts, refusals, what it writes, packing, and
// the state carried between calls and kept apart between encoder and decoder.
// The sound itself is checked against other coders in CG723CoderOracle_test.

#include "media/CG723Coder.h"
#include "media/G726Adpcm.h"

#include "tests/fixtures/SoundSignals.h"
#include "tests/unit/media/G723TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dvr::test;

TEST(CG723Coder, PacksEightCodesIntoThreeBytesLowBitsFirst)
{
    // The first code takes the lowest three bits. Codes 1, 2 and the low two bits of 3 make 0x01 +
    // 0x10 + 0xC0 = 0xD1, and the high bit of 3, which is 0, becomes bit 0 of the second byte.
    EXPECT_EQ(packCodes({1, 2, 3, 4, 5, 6, 7, 0}), (Bytes{0xD1, 0x58, 0x1F}));
    EXPECT_EQ(unpackCodes({0xD1, 0x58, 0x1F}), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));

    Samples signal = speechLike(14, 9000, 2);
    // The 400 zeros put digital silence through the encoder before the speech, and the shortest
    // count, 8, covers nothing else.
    signal.insert(signal.begin(), 400, 0);
    // 1203 and 1206 samples leave 3 and 6 codes after 150 whole groups. Those are 9 and 18 bits,
    // of which 8 and 16 fit whole bytes, giving 451 and 452 bytes in all; the bits left over are
    // not sent.
    for (const size_t count : {size_t{8}, size_t{1203}, size_t{1206}, signal.size()}) {
        SCOPED_TRACE("samples: " + std::to_string(count));
        const Samples samples(signal.begin(), signal.begin() + count);
        // A new ADPCM state for each count, because encodeFresh starts from reset as well and the
        // codes depend on the samples before them.
        dvr::G726Adpcm adpcm;
        std::vector<int> codes;
        for (const int16_t sample : samples)
            codes.push_back(adpcm.encode(sample));
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 0) << "the encoder sent code 0";
        EXPECT_EQ(encodeFresh(samples), packCodes(codes));
    }
}

TEST(CG723Coder, CountsFollowTheBlockSizes)
{
    // Samples are bytes * 8 / 3 rounded down: 4 bytes hold 32 bits, which is 10 whole codes.
    // 805306367 bytes give 2147483645 samples, which fits an int32_t; one byte more gives
    // 2147483648, one too many, and is refused with -1.
    const struct {
        int32_t bytes;
        int32_t samples;
    } decodeCounts[] = {{1536, 4096}, {48, 128}, {3, 8},  {4, 10},
                        {5, 13},      {1, 2},    {2, 5},  {0, 0},
                        {805306367, 2147483645}, {805306368, -1}};
    // Bytes are samples * 3 / 8 rounded down, so one or two samples (3 or 6 bits) give no byte.
    // The largest count must give 805306367 although the product with 3 does not fit 32 bits.
    const struct {
        int32_t samples;
        int32_t bytes;
    } encodeCounts[] = {{2048, 768}, {128, 48}, {8, 3},  {1, 0}, {2, 0},
                        {3, 1},      {6, 2},    {7, 2},  {0, 0},
                        {std::numeric_limits<int32_t>::max(), 805306367}};
    CG723Coder coder;
    // One byte and one sample stand behind even the largest counts, so a call with a null output
    // must work out its answer from the count alone and not read the input.
    const uint8_t byte = 0;
    const int16_t sample = 0;
    for (const auto& c : decodeCounts)
        EXPECT_EQ(coder.Decode(&byte, c.bytes, nullptr, 0), c.samples) << c.bytes << " bytes";
    for (const auto& c : encodeCounts)
        EXPECT_EQ(coder.Encode(&sample, c.samples, nullptr, 0), c.bytes) << c.samples << " samples";
}

// Calls that return a count without output, and refused calls, leave both
// states as they were: the next real call continues as if they never happened.
TEST(CG723Coder, CountOnlyAndRefusedCallsLeaveTheStateUntouched)
{
    const Samples speech = speechLike(9, 9000, 2);
    const Samples block(speech.begin(), speech.begin() + 2048);
    // The codes come from the 4096 samples after the block, so decoder and encoder work on
    // different sound. 4096 * 3 / 8 = 1536 bytes.
    const Bytes codes = encodeFresh(Samples(speech.begin() + 2048, speech.begin() + 2048 + 4096));
    ASSERT_EQ(codes.size(), 1536u);

    // Both buffers are larger than needed (4096 samples, 768 bytes), so the refusals below come
    // from the arguments passed and no call can overrun them.
    Samples samplesOut(8192);
    Bytes bytesOut(1024);
    const int16_t* noSamples = nullptr;
    const uint8_t* noBytes = nullptr;
    const struct {
        const char* what;
        std::function<int32_t(CG723Coder&)> call;
        int32_t result;
    } calls[] = {
        {"decode count", [&](CG723Coder& c) { return c.Decode(codes.data(), 1536, nullptr, 0); },
         4096},
        {"encode count", [&](CG723Coder& c) { return c.Encode(block.data(), 2048, nullptr, 0); },
         768},
        {"decode capacity one short",
         [&](CG723Coder& c) { return c.Decode(codes.data(), 1536, samplesOut.data(), 4095); }, -1},
        {"encode capacity one short",
         [&](CG723Coder& c) { return c.Encode(block.data(), 2048, bytesOut.data(), 767); }, -1},
        {"decode negative count",
         [&](CG723Coder& c) { return c.Decode(codes.data(), -3, samplesOut.data(), 8192); }, -1},
        {"encode negative count",
         [&](CG723Coder& c) { return c.Encode(block.data(), -8, bytesOut.data(), 1024); }, -1},
        {"decode count beyond 32 bits",
         [&](CG723Coder& c) {
             // That many bytes would be more than five thousand million samples, so even a request
             // for the count alone is refused.
             return c.Decode(codes.data(), std::numeric_limits<int32_t>::max(), nullptr, 0);
         },
         -1},
        {"decode without input",
         [&](CG723Coder& c) { return c.Decode(noBytes, 48, samplesOut.data(), 8192); }, -1},
        {"encode without input",
         [&](CG723Coder& c) { return c.Encode(noSamples, 128, bytesOut.data(), 1024); }, -1},
    };

    // The expected output is a decode followed by an encode on one new object. The loop repeats
    // this order after each call, so it notices a change to either state, whichever side the call
    // was made on.
    CG723Coder fresh;
    const Samples expectedSamples = decode(fresh, codes);
    const Bytes expectedBytes = encode(fresh, block);
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        // A new object for each call, so a state disturbed by one case cannot show up under the
        // name of another.
        CG723Coder coder;
        EXPECT_EQ(c.call(coder), c.result);
        EXPECT_EQ(decode(coder, codes), expectedSamples);
        EXPECT_EQ(encode(coder, block), expectedBytes);
    }
}

// Decode writes its n samples and no further; Encode writes each of its m bytes
// (the output is the same whatever the buffer held) and no further.
TEST(CG723Coder, WritesExactlyTheCountedOutput)
{
    const Samples speech = speechLike(10, 9000, 2);
    // Counts 0 to 19 cover all eight remainders of a group. At 0 the vectors are empty and data()
    // may be null, yet the result must be 0 and not -1.
    for (int32_t count = 0; count < 20; ++count) {
        SCOPED_TRACE("count " + std::to_string(count));
        const Samples samples(speech.begin() + 1000, speech.begin() + 1000 + count);
        const int32_t m = count * 3 / 8;
        // Four guard bytes follow the output. An encoder that only set bits in the buffer, without
        // clearing it first, would pass with the 0x00 fill but differ with 0xFF.
        Bytes filledA(m + 4, 0x00);
        Bytes filledB(m + 4, 0xFF);
        CG723Coder a;
        CG723Coder b;
        EXPECT_EQ(a.Encode(samples.data(), count, filledA.data(), m), m);
        EXPECT_EQ(b.Encode(samples.data(), count, filledB.data(), m), m);
        EXPECT_EQ(Bytes(filledA.begin(), filledA.begin() + m),
                  Bytes(filledB.begin(), filledB.begin() + m));
        EXPECT_EQ(Bytes(filledA.begin() + m, filledA.end()), Bytes(4, 0x00));
        EXPECT_EQ(Bytes(filledB.begin() + m, filledB.end()), Bytes(4, 0xFF));

        const Bytes codes(filledA.begin(), filledA.begin() + m);
        // Rounding down twice can lose samples: 19 samples make 7 bytes, and these hold 18 whole
        // codes. The capacity passed is exactly n, so the call also shows that an exact fit is
        // accepted.
        const int32_t n = m * 8 / 3;
        Samples out(n + 4, 0x5A5A);
        CG723Coder c;
        EXPECT_EQ(c.Decode(codes.data(), m, out.data(), n), n);
        EXPECT_EQ(Samples(out.begin() + n, out.end()), Samples(4, 0x5A5A));
    }
}

// The state runs on from call to call: a stream coded in the callers' block
// sizes, or in uneven pieces, gives what one call over the whole stream gives.
// Codes input in pieces of the given sizes, in turn, and joins the outputs.
template <typename Out, typename In, typename Code>
Out inPieces(const In& input, const std::vector<size_t>& pieces, Code code)
{
    Out output;
    // k walks through the sizes and starts again at the end, and min cuts the last piece to what
    // is left. The list must not be empty, and needs a size above 0 or the loop would never
    // advance. Empty input gives empty output. The coder's state lives in whatever the callable
    // captured.
    for (size_t at = 0, k = 0; at < input.size(); ++k) {
        const size_t size = std::min(pieces[k % pieces.size()], input.size() - at);
        const Out part = code(In(input.begin() + at, input.begin() + at + size));
        output.insert(output.end(), part.begin(), part.end());
        at += size;
    }
    return output;
}

TEST(CG723Coder, PiecesContinueTheStream)
{
    const Samples speech = speechLike(11, 9000, 6);
    // The length is a multiple of 8, as are the encode sizes below, so even a shortened last piece
    // ends on a whole group. This matters because the counts round down per call: two calls of 4
    // samples give 1 + 1 bytes, while one call of 8 gives 3.
    const Samples whole(speech.begin(), speech.begin() + speech.size() / 6144 * 6144);
    const Bytes wholeCodes = encodeFresh(whole);
    const Samples wholeDecoded = decodeFresh(wholeCodes);

    for (const std::vector<size_t>& pieces :
         {std::vector<size_t>{2048}, {128}, {8}, {8, 800, 16, 1040, 24}}) {
        SCOPED_TRACE("encode pieces starting " + std::to_string(pieces[0]));
        CG723Coder coder;
        const auto encodePiece = [&](const Samples& piece) { return encode(coder, piece); };
        EXPECT_EQ(inPieces<Bytes>(whole, pieces, encodePiece), wholeCodes);
    }
    // For the same reason the decode sizes are multiples of 3 bytes. Two calls of 4 bytes give 10
    // + 10 samples, but one call of 8 bytes gives 21.
    for (const std::vector<size_t>& pieces :
         {std::vector<size_t>{1536}, {48}, {3}, {3, 300, 6, 1041, 9}}) {
        SCOPED_TRACE("decode pieces starting " + std::to_string(pieces[0]));
        CG723Coder coder;
        const auto decodePiece = [&](const Bytes& piece) { return decode(coder, piece); };
        EXPECT_EQ(inPieces<Samples>(wholeCodes, pieces, decodePiece), wholeDecoded);
    }
}

// A new object starts from the reset state whatever other objects did, and its
// encoder and decoder never disturb each other, even on two threads at once.
TEST(CG723Coder, ObjectsStartFromResetAndKeepEncoderAndDecoderApart)
{
    const Samples talk = speechLike(12, 9000, 4);
    const Samples block(talk.begin(), talk.begin() + talk.size() / 2048 * 2048);
    const Bytes listen = encodeFresh(speechLike(13, 9000, 4));
    const Bytes datagrams(listen.begin(), listen.begin() + listen.size() / 1536 * 1536);

    const Bytes expectedTalk = encodeFresh(block);
    const Samples expectedListen = decodeFresh(datagrams);
    // Running the same input again after other objects have coded would show state shared between
    // objects, such as a static variable.
    EXPECT_EQ(encodeFresh(block), expectedTalk);
    EXPECT_EQ(decodeFresh(datagrams), expectedListen);

    CG723Coder shared;
    Bytes talkCodes;
    const auto encodePiece = [&](const Samples& piece) { return encode(shared, piece); };
    const auto decodePiece = [&](const Bytes& piece) { return decode(shared, piece); };
    // One thread only encodes and the other only decodes on the same object, so the two calls may
    // overlap at any point. They share no output.
    std::thread talker([&] { talkCodes = inPieces<Bytes>(block, {2048}, encodePiece); });
    const Samples listenSamples = inPieces<Samples>(datagrams, {1536}, decodePiece);
    // talkCodes is written by the other thread and may be read only after the join.
    talker.join();
    EXPECT_EQ(talkCodes, expectedTalk);
    EXPECT_EQ(listenSamples, expectedListen);
}

} // namespace
