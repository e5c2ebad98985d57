#pragma once
// The captured picture as a Windows bitmap: CAPTURE in both programs grabs the
// video area (766 x 574 pixels from (18, 18) of the main window's client
// area) and writes it to "C:\Capture.bmp"; SAVE hands the same picture as
// 24-bit rows to the JPEG writer.
//
// A device-independent bitmap here is the 40-byte info header followed by
// the pixel rows: bottom-up, blue, green, red (and a fourth byte 0 at 32
// bits), each row padded to a multiple of 4 bytes. Above 8 bits per pixel
// there is no colour table. The file adds the 14-byte file header.
//
// Plain functions; any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace dvr {

// Where the capture lies in the main window's client area, and its size.
inline constexpr int kCaptureLeft = 18;
inline constexpr int kCaptureTop = 18;
inline constexpr int kCaptureWidth = 766;
inline constexpr int kCaptureHeight = 574;
// The file that every capture overwrites (through the drive mapping).
inline constexpr const char* kCaptureFileName = "C:\\Capture.bmp";

inline constexpr std::size_t kBitmapFileHeaderSize = 14;
inline constexpr std::size_t kBitmapInfoHeaderSize = 40;

// The bytes of one bitmap row of `width` pixels at `bitsPerPixel`.
constexpr std::size_t DibRowStride(int width, int bitsPerPixel)
{
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) *
           4;
}

// The info header and rows of a picture given as top-down rows of 32-bit
// pixels in memory order blue, green, red, unused (`stride` bytes apart), at
// 24 or 32 bits per pixel. Empty for another depth, a size below 1 x 1 or no
// pixels.
std::vector<uint8_t> BitmapToDib(const uint8_t* pixels, int width, int height, std::size_t stride,
                                 int bitsPerPixel);

// Writes the 14-byte file header ("BM", the file size, the pixels' offset)
// and `dib` to `path`, through a temporary file renamed over it, so that no
// reader ever finds half a picture there. False when `dib` is empty or too
// short for its header or the file cannot be written.
bool SaveDibFile(const std::filesystem::path& path, const std::vector<uint8_t>& dib);

} // namespace dvr
