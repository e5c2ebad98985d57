// G.723 decoding: the same codes decoded at once and in pieces of whole
// three-byte groups give the same samples; encoding the samples again works on
// any picture of them.

#include "media/CG723Coder.h"
#include "tests/fuzz/FuzzSupport.h"

#include <vector>

using dvr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // The first byte sets the piece length (whole groups of three bytes).
    const std::size_t piece = 3 * (1 + data[0] % 16);
    const uint8_t* codes = data + 1;
    const auto count = static_cast<int32_t>(size - 1);

    CG723Coder whole;
    const int32_t n = whole.Decode(codes, count, nullptr, 0);
    std::vector<int16_t> once(static_cast<std::size_t>(n) + 1);
    require(whole.Decode(codes, count, once.data(), n) == n, "decoding at once");
    require(whole.Decode(codes, count, once.data(), n - 1) == -1 || n == 0,
            "a short output buffer is refused");

    CG723Coder pieces;
    std::vector<int16_t> inPieces;
    for (std::size_t at = 0; at < static_cast<std::size_t>(count); at += piece) {
        const auto len = static_cast<int32_t>(std::min(piece, static_cast<std::size_t>(count) - at));
        std::vector<int16_t> out(static_cast<std::size_t>(len) * 8 / 3 + 1);
        const int32_t got = pieces.Decode(codes + at, len, out.data(),
                                          static_cast<int32_t>(out.size()));
        require(got >= 0, "decoding a piece");
        inPieces.insert(inPieces.end(), out.begin(), out.begin() + got);
    }
    once.resize(static_cast<std::size_t>(n));
    require(inPieces == once, "pieces decode as the whole");

    // The samples, coded again.
    std::vector<uint8_t> coded(once.size() * 3 / 8 + 3);
    CG723Coder encoder;
    encoder.Encode(once.data(), static_cast<int32_t>(once.size()), coded.data(),
                   static_cast<int32_t>(coded.size()));
    return 0;
}
