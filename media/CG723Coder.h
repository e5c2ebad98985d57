#pragma once
// 24 kbit/s ADPCM sound (8000 samples/s, 3 bits a sample) in blocks: the G.726
// coder at 24 kbit/s for 16-bit linear PCM (G726Adpcm), with the recorder's
// packing of eight 3-bit codes c0..c7 into three bytes, least significant bits
// first: w = c0 + c1 * 2^3 + ... + c7 * 2^21, bytes w & 0xFF, (w >> 8) & 0xFF,
// w >> 16 (codes 1..7, 0 pack into D1 58 1F).
//
// The object holds one encoder state and one decoder state. Each carries its
// history from call to call for the life of the object, so a stream may be
// coded in pieces of any size. Encode touches only the encoder state and
// Decode only the decoder state: one thread may encode while another decodes,
// but neither may run on two threads at once.

#include "media/G726Adpcm.h"

#include <cstdint>

class CG723Coder {
public:
    CG723Coder();
    virtual ~CG723Coder();

    // Decodes byteCount packed bytes into n = byteCount * 8 / 3 samples (rounded
    // down): three bytes give eight samples, a trailing single byte two more, a
    // trailing pair of bytes five more.
    // out null: returns n and does nothing else.
    // Returns -1 and leaves the state untouched when outCapacity (in samples) is
    // below n, when byteCount is negative, when n does not fit in 32 bits, or
    // when codes is null while bytes are to be read.
    // Otherwise decodes into out[0..n-1] and returns n.
    int32_t Decode(const uint8_t* codes, int32_t byteCount, int16_t* out, int32_t outCapacity);

    // Encodes sampleCount samples into m = sampleCount * 3 / 8 bytes (rounded
    // down). A trailing group of fewer than eight samples fills the bytes it
    // adds to m with the low bits of its codes (the bits a decoder reads back
    // from a trailing byte or pair); the codes of one or two trailing samples
    // add no byte.
    // out null: returns m and does nothing else.
    // Returns -1 and leaves the state untouched when outCapacity (in bytes) is
    // below m, when sampleCount is negative, or when samples is null while
    // samples are to be read.
    // Otherwise encodes every sample in order, writes exactly m bytes and returns m.
    int32_t Encode(const int16_t* samples, int32_t sampleCount, uint8_t* out,
                   int32_t outCapacity);

private:
    dvr::G726Adpcm m_encoder;
    dvr::G726Adpcm m_decoder;
};
