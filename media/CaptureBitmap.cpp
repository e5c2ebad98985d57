/*
 * Turns a picture of 32-bit pixels into a Windows bitmap in memory and writes such a bitmap to
 * disk. BitmapToDib builds the info header and the flipped rows; SaveDibFile puts the file header
 * in front. A refused picture comes back as an empty vector, which SaveDibFile refuses in turn.
 */
#include "media/CaptureBitmap.h"

#include "platform/bytes/Bytes.h"
#include "platform/paths/AtomicFile.h"

namespace dvr {

std::vector<uint8_t> BitmapToDib(const uint8_t* pixels, int width, int height, std::size_t stride,
                                 int bitsPerPixel)
{
    // The source has 4 bytes per pixel whatever the output depth, so the smallest stride does not
    // depend on bitsPerPixel.
    if (pixels == nullptr || width < 1 || height < 1 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32) || stride < static_cast<std::size_t>(width) * 4)
        return {};
    // At 24 bits a row of 766 pixels has 2298 bytes and is padded to 2300.
    const std::size_t rowBytes = DibRowStride(width, bitsPerPixel);
    const std::size_t imageSize = rowBytes * static_cast<std::size_t>(height);
    // Leaves room for both headers, so that the file size still fits its 32-bit field.
    if (imageSize > 0xFFFFFFFFu - kBitmapFileHeaderSize - kBitmapInfoHeaderSize)
        return {};
    // Filled with zeros, which the row padding and the header fields not written below rely on.
    std::vector<uint8_t> dib(kBitmapInfoHeaderSize + imageSize, 0);

    uint8_t* header = dib.data();
    putLE32(header, static_cast<uint32_t>(kBitmapInfoHeaderSize));
    putLE32(header + 4, static_cast<uint32_t>(width));
    putLE32(header + 8, static_cast<uint32_t>(height)); // positive: rows bottom-up
    putLE16(header + 12, 1);                            // planes
    putLE16(header + 14, static_cast<uint16_t>(bitsPerPixel));
    putLE32(header + 16, 0); // BI_RGB
    putLE32(header + 20, static_cast<uint32_t>(imageSize));
    // Resolutions, colours used and important stay 0.

    const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<std::size_t>(y) * stride;
        // Source row 0 lands in the last place: with 574 rows, at index 573.
        uint8_t* row = dib.data() + kBitmapInfoHeaderSize +
                       static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x, source += 4, row += bytesPerPixel) {
            row[0] = source[0];
            row[1] = source[1];
            row[2] = source[2];
            // A 32-bit pixel's fourth byte stays 0.
        }
    }
    return dib;
}

bool SaveDibFile(const std::filesystem::path& path, const std::vector<uint8_t>& dib)
{
    if (dib.size() < kBitmapInfoHeaderSize || dib.size() > 0xFFFFFFFFu - kBitmapFileHeaderSize)
        return false;
    const uint16_t bits = getLE16(dib.data() + 14);
    // Up to 8 bits a table of 4-byte colours precedes the pixels: 8 bits give 256 colours and a
    // pixel offset of 14 + 40 + 1024 = 1078, while 24 bits give 54.
    const std::size_t colours = bits <= 8 ? std::size_t{1} << bits : 0;
    std::vector<uint8_t> file(kBitmapFileHeaderSize + dib.size());
    file[0] = 'B';
    file[1] = 'M';
    putLE32(file.data() + 2, static_cast<uint32_t>(file.size()));
    // Reserved words 0.
    putLE32(file.data() + 10,
            static_cast<uint32_t>(kBitmapFileHeaderSize + kBitmapInfoHeaderSize + 4 * colours));
    std::copy(dib.begin(), dib.end(), file.begin() + kBitmapFileHeaderSize);
    return paths::writeFileAtomically(path, std::span<const unsigned char>(file)) ==
           paths::AtomicWriteResult::ok;
}

} // namespace dvr
