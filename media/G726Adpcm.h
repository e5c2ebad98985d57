#pragma once
// One direction of the 24 kbit/s ADPCM coder (G.726 at 3 bits a sample) for
// 16-bit linear PCM, a sample at a time, in the integer form of the standard's
// fixed-point description: the 14-bit range (input shifted right by 2, output
// shifted left by 2), the adaptive quantiser with fast and slow scale factors,
// speed control, tone and transition detectors, and the sixth-order zero and
// second-order pole predictor on the standard's small floating format.
//
// An object is one coder's memory. Encoding and decoding on the same object
// would mix two streams' histories: use one object per direction.

#include <cstdint>

namespace dvr {

class G726Adpcm {
public:
    // Encodes one sample into its 3-bit code (bit 2 = negative). A difference
    // too small for the first decision level gives 7 whatever its sign, so 0 is
    // never produced.
    int encode(int16_t sample);

    // Decodes one code (its low 3 bits) into a sample. Where the prediction
    // overshoots the 14-bit range the sample is limited to 16 bits, never wrapped
    // to the other sign.
    int16_t decode(int code);

private:
    // The standard's state variables, with the values a new coder starts from.
    struct State {
        int32_t yl = 34816;                       // slow (locked) scale factor
        int16_t yu = 544;                         // fast (unlocked) scale factor
        int16_t dms = 0;                          // short-term average magnitude
        int16_t dml = 0;                          // long-term average magnitude
        int16_t ap = 0;                           // speed-control parameter
        int16_t a[2] = {};                        // pole predictor coefficients
        int16_t b[6] = {};                        // zero predictor coefficients
        int16_t pk[2] = {};                       // signs of the last two partial signals
        int16_t dq[6] = {32, 32, 32, 32, 32, 32}; // last six quantised differences (floating)
        int16_t sr[2] = {32, 32};                 // last two reconstructed signals (floating)
        uint8_t td = 0;                           // tone detector output
    };

    struct Estimate {
        int se;  // signal estimate
        int sez; // its zero-predictor part
    };

    Estimate estimate() const;
    int stepSize() const;
    int reconstructAndUpdate(const Estimate& e, int y, int code);
    void update(int y, int code, int dq, int sr, int dqsez);

    State m_state;
};

} // namespace dvr
