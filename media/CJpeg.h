#pragma once
// The JPEG writer of the capture dialog's SAVE: a 24-bit picture as a baseline
// sequential JPEG file (8-bit samples, DCT, Huffman coding, one interleaved
// scan of Y, Cb and Cr, each sampled 1 x 1).
//
// The file holds SOI, two DQT, one DHT, SOF0, SOS, the coded data and EOI:
// no JFIF or other application segment, no restart interval, no comment.
// The quantisation tables are fixed and used unscaled (there is no quality
// setting); the Huffman tables are the typical tables of T.81 Annex K.3.
// Every step is fixed to the bit, so one picture always gives the same bytes:
// the colour conversion with single-precision constants evaluated in double
// precision, the forward DCT by its definition in single precision with
// cosines of four decimals, and truncation toward zero wherever a value
// becomes an integer.
//
// Input: rows of 3-byte pixels (blue, green, red), bottom-up, each row padded
// to a multiple of 4 bytes (a 24-bit device-independent bitmap without its
// header). The rows are turned upright in place: the caller's buffer is
// top-down afterwards.
//
// One object serves one thread at a time; it keeps no state between saves.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class JpegSaveResult {
    ok,
    badPicture,   // no rows, or a size outside 1..65535 x 1..65535
    cannotCreate, // the file could not be created (missing folder, no rights)
    writeFailed,  // writing the file failed (disk full...); an older file stays
};

// The message that SAVE shows for a failed save of `path`; empty for ok.
std::string JpegSaveResultText(JpegSaveResult result, const std::string& path);

class CJpeg {
public:
    CJpeg();
    ~CJpeg();
    CJpeg(const CJpeg&) = delete;
    CJpeg& operator=(const CJpeg&) = delete;

    // The bytes of one row of a picture `width` pixels wide.
    static std::size_t RowStride(int width)
    {
        return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    }

    // Encodes the picture and writes the file `path` (through a temporary
    // file in the same folder, renamed over it, so a failed save never
    // leaves a broken file behind). `rows` holds height x RowStride(width)
    // bytes.
    JpegSaveResult SaveFile(const std::filesystem::path& path, int width, int height,
                            uint8_t* rows);

    // The whole file in memory, as SaveFile writes it; empty for a bad
    // picture. The rows are turned upright in place as well.
    std::vector<uint8_t> Encode(int width, int height, uint8_t* rows);
};
