#include "media/CJpeg.h"

#include "platform/paths/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The natural (row-major) place of each zig-zag position.
// clang-format off
constexpr std::array<uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// clang-format on

// The quantisation tables in zig-zag order, written to the file and used as
// they are. The luminance table differs from T.81 Annex K.1 at zig-zag
// positions 22 (36), 42 (66) and 43 (57); the chrominance table is K.2's.
// clang-format off
constexpr std::array<uint8_t, 64> kLuminanceTable = {
    16,  11,  12,  14,  12,  10,  16,  14,  13,  14,  18,  17,  16,  19,  24,  40,
    26,  24,  22,  22,  24,  49,  36,  37,  29,  40,  58,  51,  61,  60,  57,  51,
    56,  55,  64,  72,  92,  78,  64,  68,  87,  69,  66,  57,  80,  109, 81,  87,
    95,  98,  103, 104, 103, 62,  77,  113, 121, 112, 100, 120, 92,  101, 103, 99,
};
// clang-format on
constexpr std::array<uint8_t, 64> kChrominanceTable = [] {
    std::array<uint8_t, 64> table{};
    constexpr uint8_t head[] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = k < std::size(head) ? head[k] : 99;
    return table;
}();

// The typical Huffman tables of T.81 Annex K.3: bit counts per code length
// 1..16, then the symbols in order of their codes.
constexpr uint8_t kDcLuminanceBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChrominanceBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kAcLuminanceBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLuminanceSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr uint8_t kAcChrominanceBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChrominanceSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

struct HuffmanDefinition {
    uint8_t tableClassAndId; // DHT's Tc << 4 | Th
    const uint8_t* bits;
    const uint8_t* symbols;
    std::size_t symbolCount;
};
// In the order of the DHT segment: DC 0, AC 0, DC 1, AC 1.
constexpr HuffmanDefinition kDcLuminance{0x00, kDcLuminanceBits, kDcSymbols, std::size(kDcSymbols)};
constexpr HuffmanDefinition kAcLuminance{0x10, kAcLuminanceBits, kAcLuminanceSymbols,
                                         std::size(kAcLuminanceSymbols)};
constexpr HuffmanDefinition kDcChrominance{0x01, kDcChrominanceBits, kDcSymbols,
                                           std::size(kDcSymbols)};
constexpr HuffmanDefinition kAcChrominance{0x11, kAcChrominanceBits, kAcChrominanceSymbols,
                                           std::size(kAcChrominanceSymbols)};

// cos((2x + 1) u pi / 16) rounded to four decimals, as [u][x]: cos(k pi / 16)
// for k = (2x + 1) u, folded onto the first quarter.
constexpr std::array<std::array<float, 8>, 8> kCos = [] {
    constexpr float quarter[9] = {1.0f,    0.9808f, 0.9239f, 0.8315f, 0.7071f,
                                  0.5556f, 0.3827f, 0.1951f, 0.0f};
    std::array<std::array<float, 8>, 8> table{};
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x) {
            const int k = ((2 * x + 1) * u) % 32;
            if (k <= 8)
                table[u][x] = quarter[k];
            else if (k <= 16)
                table[u][x] = -quarter[16 - k];
            else if (k <= 24)
                table[u][x] = -quarter[k - 16];
            else
                table[u][x] = quarter[32 - k];
        }
    return table;
}();
// C(0) and C(k) for k > 0.
constexpr float kScale[8] = {0.7071f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// The colour conversion's constants.
constexpr float kYr = 0.299f, kYg = 0.587f, kYb = 0.114f;
constexpr float kCbR = 0.1687f, kCbG = 0.3313f, kCbB = 0.5f;
constexpr float kCrR = 0.5f, kCrG = 0.4187f, kCrB = 0.0813f;
constexpr float kChromaOffset = 128.0f;

// A conversion result limited to 0..255 and truncated toward zero.
uint8_t toSample(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Code and length per symbol of one Huffman table, assigned by the
// procedure of T.81 Annex C from the bit counts.
struct HuffmanCodes {
    std::array<uint16_t, 256> code{};
    std::array<uint8_t, 256> length{};

    explicit HuffmanCodes(const HuffmanDefinition& definition)
    {
        uint32_t next = 0;
        std::size_t symbol = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            for (int i = 0; i < definition.bits[bits - 1] && symbol < definition.symbolCount; ++i) {
                const uint8_t s = definition.symbols[symbol++];
                code[s] = static_cast<uint16_t>(next++);
                length[s] = static_cast<uint8_t>(bits);
            }
            next <<= 1;
        }
    }
};

// The entropy-coded bytes: bits most significant first, a 0xFF byte followed
// by a stuffed 0x00.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Put(uint32_t bits, int count)
    {
        m_bits = (m_bits << count) | (bits & ((1u << count) - 1));
        m_count += count;
        while (m_count >= 8) {
            m_count -= 8;
            Emit(static_cast<uint8_t>(m_bits >> m_count));
        }
        m_bits &= (1u << m_count) - 1;
    }

    void PutCode(const HuffmanCodes& table, uint8_t symbol)
    {
        Put(table.code[symbol], table.length[symbol]);
    }

    // The last byte is filled with 0 bits.
    void Finish()
    {
        if (m_count > 0)
            Emit(static_cast<uint8_t>(m_bits << (8 - m_count)));
        m_bits = 0;
        m_count = 0;
    }

private:
    void Emit(uint8_t byte)
    {
        m_out.push_back(byte);
        if (byte == 0xFF)
            m_out.push_back(0x00);
    }

    std::vector<uint8_t>& m_out;
    uint32_t m_bits = 0;
    int m_count = 0;
};

// The number of bits of the magnitude of `value` (0 for 0).
int magnitudeBits(int value)
{
    unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
    int bits = 0;
    while (magnitude != 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// A value's `size` low bits, of the value minus 1 when it is negative.
uint32_t valueBits(int value)
{
    return static_cast<uint32_t>(value < 0 ? value - 1 : value);
}

void putMarker(std::vector<uint8_t>& out, uint8_t marker)
{
    out.push_back(0xFF);
    out.push_back(marker);
}

void putBig16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void putHeaders(std::vector<uint8_t>& out, int width, int height)
{
    putMarker(out, 0xD8); // SOI

    const std::pair<uint8_t, const std::array<uint8_t, 64>*> tables[] = {{0, &kLuminanceTable},
                                                                         {1, &kChrominanceTable}};
    for (const auto& [id, table] : tables) {
        putMarker(out, 0xDB); // DQT
        putBig16(out, 2 + 1 + 64);
        out.push_back(id);
        out.insert(out.end(), table->begin(), table->end());
    }

    putMarker(out, 0xC4); // DHT
    const HuffmanDefinition* definitions[] = {&kDcLuminance, &kAcLuminance, &kDcChrominance,
                                              &kAcChrominance};
    std::size_t length = 2;
    for (const HuffmanDefinition* definition : definitions)
        length += 1 + 16 + definition->symbolCount;
    putBig16(out, static_cast<unsigned>(length));
    for (const HuffmanDefinition* definition : definitions) {
        out.push_back(definition->tableClassAndId);
        out.insert(out.end(), definition->bits, definition->bits + 16);
        out.insert(out.end(), definition->symbols, definition->symbols + definition->symbolCount);
    }

    putMarker(out, 0xC0); // SOF0: 8-bit samples, three components sampled 1 x 1
    putBig16(out, 8 + 3 * 3);
    out.push_back(8);
    putBig16(out, static_cast<unsigned>(height));
    putBig16(out, static_cast<unsigned>(width));
    out.push_back(3);
    const uint8_t components[3][3] = {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
    for (const auto& component : components)
        out.insert(out.end(), std::begin(component), std::end(component));

    putMarker(out, 0xDA); // SOS: one interleaved scan of all 64 coefficients
    putBig16(out, 6 + 2 * 3);
    out.push_back(3);
    const uint8_t selectors[3][2] = {{1, 0x00}, {2, 0x11}, {3, 0x11}};
    for (const auto& selector : selectors)
        out.insert(out.end(), std::begin(selector), std::end(selector));
    out.push_back(0x00);
    out.push_back(0x3F);
    out.push_back(0x00);
}

// The forward DCT of one 8 x 8 block by its definition, in single precision,
// then the zig-zag order and the quantisation, each truncated toward zero.
void transformBlock(const int16_t* samples, std::size_t stride,
                    const std::array<uint8_t, 64>& table, int16_t out[64])
{
    // f(y, x) x cos[v][x], the first product of every term (u does not
    // change it); v varies fastest so the eight sums of a row of
    // coefficients run side by side, each in the order of its definition.
    float products[8][8][8];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float f =
                samples[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
            for (int v = 0; v < 8; ++v)
                products[y][x][v] = f * kCos[v][x];
        }
    int16_t coefficients[64];
    for (int u = 0; u < 8; ++u) {
        float sums[8] = {};
        for (int y = 0; y < 8; ++y) {
            const float c = kCos[u][y];
            for (int x = 0; x < 8; ++x)
                for (int v = 0; v < 8; ++v)
                    sums[v] += products[y][x][v] * c;
        }
        for (int v = 0; v < 8; ++v) {
            const float value = kScale[v] * kScale[u] * sums[v] / 4.0f;
            coefficients[u * 8 + v] = static_cast<int16_t>(static_cast<int>(value));
        }
    }
    for (int k = 0; k < 64; ++k)
        out[k] = static_cast<int16_t>(coefficients[kZigZag[static_cast<std::size_t>(k)]] /
                                      table[static_cast<std::size_t>(k)]);
}

void encodeBlock(BitWriter& writer, const int16_t block[64], int dcDifference,
                 const HuffmanCodes& dc, const HuffmanCodes& ac)
{
    const int dcSize = magnitudeBits(dcDifference);
    writer.PutCode(dc, static_cast<uint8_t>(dcSize));
    if (dcSize > 0)
        writer.Put(valueBits(dcDifference), dcSize);

    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int value = block[k];
        if (value == 0) {
            if (k == 63)
                writer.PutCode(ac, 0x00); // end of block
            else
                ++run;
            continue;
        }
        while (run > 15) {
            writer.PutCode(ac, 0xF0); // sixteen zeros
            run -= 16;
        }
        const int size = magnitudeBits(value);
        writer.PutCode(ac, static_cast<uint8_t>(run * 16 + size));
        writer.Put(valueBits(value), size);
        run = 0;
    }
}

} // namespace

std::string JpegSaveResultText(JpegSaveResult result, const std::string& path)
{
    switch (result) {
    case JpegSaveResult::ok:
        return {};
    case JpegSaveResult::badPicture:
        return "The picture cannot be saved as JPEG.";
    case JpegSaveResult::cannotCreate:
        return "Cannot create the file " + path + ".";
    case JpegSaveResult::writeFailed:
        return "Cannot write the file " + path + ".";
    }
    return {};
}

CJpeg::CJpeg() = default;
CJpeg::~CJpeg() = default;

std::vector<uint8_t> CJpeg::Encode(int width, int height, uint8_t* rows)
{
    if (rows == nullptr || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return {};
    const std::size_t stride = RowStride(width);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);

    // Upright: the bottom row first in memory becomes the last.
    std::vector<uint8_t> spare(stride);
    for (std::size_t i = 0; i < h / 2; ++i) {
        uint8_t* top = rows + i * stride;
        uint8_t* bottom = rows + (h - 1 - i) * stride;
        std::memcpy(spare.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, spare.data(), stride);
    }

    // Padded to whole blocks; the added samples stay 0 after the level shift.
    const std::size_t paddedWidth = (w + 7) & ~std::size_t{7};
    const std::size_t paddedHeight = (h + 7) & ~std::size_t{7};
    std::vector<int16_t> planes[3];
    for (auto& plane : planes)
        plane.assign(paddedWidth * paddedHeight, 0);
    for (std::size_t y = 0; y < h; ++y) {
        const uint8_t* pixel = rows + y * stride;
        const std::size_t line = y * paddedWidth;
        for (std::size_t x = 0; x < w; ++x, pixel += 3) {
            const double b = pixel[0];
            const double g = pixel[1];
            const double r = pixel[2];
            const auto luma =
                static_cast<float>(double(kYr) * r + double(kYg) * g + double(kYb) * b);
            const auto cb = static_cast<float>(-double(kCbR) * r - double(kCbG) * g +
                                               double(kCbB) * b + double(kChromaOffset));
            const auto cr = static_cast<float>(double(kCrR) * r - double(kCrG) * g -
                                               double(kCrB) * b + double(kChromaOffset));
            planes[0][line + x] = static_cast<int16_t>(toSample(luma) - 128);
            planes[1][line + x] = static_cast<int16_t>(toSample(cb) - 128);
            planes[2][line + x] = static_cast<int16_t>(toSample(cr) - 128);
        }
    }

    std::vector<uint8_t> out;
    out.reserve(1024 + w * h / 2);
    putHeaders(out, width, height);

    static const HuffmanCodes dcCodes[2] = {HuffmanCodes(kDcLuminance),
                                            HuffmanCodes(kDcChrominance)};
    static const HuffmanCodes acCodes[2] = {HuffmanCodes(kAcLuminance),
                                            HuffmanCodes(kAcChrominance)};
    const std::array<uint8_t, 64>* quantisers[3] = {&kLuminanceTable, &kChrominanceTable,
                                                    &kChrominanceTable};

    // One MCU per 8 x 8 area, top to bottom and left to right: the Y, Cb and
    // Cr blocks, each DC coded as its difference from the previous block of
    // its component.
    BitWriter writer(out);
    int previousDc[3] = {0, 0, 0};
    int16_t block[64];
    for (std::size_t top = 0; top < paddedHeight; top += 8)
        for (std::size_t left = 0; left < paddedWidth; left += 8)
            for (int c = 0; c < 3; ++c) {
                transformBlock(&planes[c][top * paddedWidth + left], paddedWidth, *quantisers[c],
                               block);
                const int table = c == 0 ? 0 : 1;
                encodeBlock(writer, block, block[0] - previousDc[c], dcCodes[table],
                            acCodes[table]);
                previousDc[c] = block[0];
            }
    writer.Finish();
    putMarker(out, 0xD9); // EOI
    return out;
}

JpegSaveResult CJpeg::SaveFile(const std::filesystem::path& path, int width, int height,
                               uint8_t* rows)
{
    const std::vector<uint8_t> file = Encode(width, height, rows);
    if (file.empty())
        return JpegSaveResult::badPicture;
    switch (dvr::paths::writeFileAtomically(path, std::span<const unsigned char>(file))) {
    case dvr::paths::AtomicWriteResult::ok:
        return JpegSaveResult::ok;
    case dvr::paths::AtomicWriteResult::cannotCreate:
        return JpegSaveResult::cannotCreate;
    case dvr::paths::AtomicWriteResult::writeFailed:
    case dvr::paths::AtomicWriteResult::renameFailed:
        break;
    }
    return JpegSaveResult::writeFailed;
}
