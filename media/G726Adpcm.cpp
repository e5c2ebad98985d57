#include "media/G726Adpcm.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

// Signals are the standard's 16-bit two's-complement words (wrap16 keeps a
// result to 16 bits where the description does); the predictor works on a
// floating format of 4-bit exponent and 6-bit mantissa with the sign as bit 10
// (stored as a negative word); scale factors are kept in the log domain.

namespace dvr {

namespace {

// 24 kbit/s tables, indexed by the 3-bit code where eight wide.
constexpr int kDecisionLevels[3] = {8, 218, 331};
constexpr int kReconstructionLevels[8] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kScaleMultipliers[8] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int kTransitionSpeeds[8] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};
constexpr int kPowersOfTwo[15] = {1,     2,     4,     8,     0x10,   0x20,   0x40,  0x80,
                                  0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

int wrap16(int value)
{
    return static_cast<int16_t>(value);
}

// Index of the first entry of table above value (size when none is).
template <int Size>
int quan(int value, const int (&table)[Size])
{
    int i = 0;
    while (i < Size && value >= table[i])
        ++i;
    return i;
}

// Quantises the difference d against step size y into a 3-bit code.
int quantize(int d, int y)
{
    const int dqm = wrap16(std::abs(d));
    const int exp = quan(dqm >> 1, kPowersOfTwo);
    const int mant = ((dqm * 128) >> exp) & 0x7F;
    const int dl = (exp << 7) + mant;
    const int dln = wrap16(dl - (y >> 2));
    const int i = quan(dln, kDecisionLevels);
    if (d < 0)
        return 7 - i;
    return i == 0 ? 7 : i;
}

// The quantised difference in sign-magnitude form: magnitude in bits 0-14,
// negative values offset by -0x8000 (so the word is negative and its low 15 bits
// are the magnitude).
int reconstruct(bool negative, int dqln, int y)
{
    const int dql = wrap16(dqln + (y >> 2));
    if (dql < 0)
        return negative ? -0x8000 : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    const int dq = wrap16((dqt << 7) >> (14 - dex));
    return negative ? dq - 0x8000 : dq;
}

// A magnitude (1..0x7FFF) in the floating format (exponent << 6 | mantissa).
int toFloat(int magnitude)
{
    const int exp = quan(magnitude, kPowersOfTwo);
    return (exp << 6) + ((magnitude << 6) >> exp);
}

// Product of a predictor coefficient (an, 13-bit magnitude and sign) and a
// signal in the floating format (srn). A coefficient of magnitude 0 has
// exponent 0 (anexp -6 here) and mantissa 32, so its product with a loud
// signal is not 0.
int fmult(int an, int srn)
{
    const int anmag = an > 0 ? an : (-an) & 0x1FFF;
    const int anexp = quan(anmag, kPowersOfTwo) - 6;
    const int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 0x3F) + 0x30) >> 4;
    const int product = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
    return (an ^ srn) < 0 ? -product : product;
}

} // namespace

G726Adpcm::Estimate G726Adpcm::estimate() const
{
    const State& s = m_state;
    int zeros = 0;
    for (int i = 0; i < 6; ++i)
        zeros += fmult(s.b[i] >> 2, s.dq[i]);
    const int poles = fmult(s.a[1] >> 2, s.sr[1]) + fmult(s.a[0] >> 2, s.sr[0]);
    const int sezi = wrap16(zeros);
    const int sei = wrap16(sezi + poles);
    return {sei >> 1, sezi >> 1};
}

// Mixes the fast and slow scale factors by the speed-control parameter.
int G726Adpcm::stepSize() const
{
    const State& s = m_state;
    if (s.ap >= 256)
        return s.yu;
    int y = s.yl >> 6;
    const int dif = s.yu - y;
    const int al = s.ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return wrap16(y);
}

// Advances the state after one sample: scale factors, predictor coefficients,
// signal history, tone and transition detectors, speed control.
void G726Adpcm::update(int y, int code, int dq, int sr, int dqsez)
{
    State& s = m_state;
    const int wi = kScaleMultipliers[code];
    const int fi = kTransitionSpeeds[code];
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // Transition detector, on the slow scale factor before its update.
    const int ylint = s.yl >> 15;
    const int ylfrac = (s.yl >> 10) & 0x1F;
    const int thr2 = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool transition = s.td != 0 && mag > dqthr;

    // Scale factors.
    const int yu = std::clamp(y + ((wi - y) >> 5), 544, 5120);
    s.yu = static_cast<int16_t>(yu);
    s.yl += yu + ((-s.yl) >> 6);

    int a2p = 0;
    if (transition) {
        std::fill(std::begin(s.a), std::end(s.a), int16_t{0});
        std::fill(std::begin(s.b), std::end(s.b), int16_t{0});
    } else {
        // Second pole coefficient, kept within +-0.75.
        const int pks1 = pk0 ^ s.pk[0];
        a2p = s.a[1] - (s.a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? s.a[0] : -s.a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ s.pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        s.a[1] = static_cast<int16_t>(a2p);

        // First pole coefficient, kept within the bound the second sets.
        int a1 = s.a[0] - (s.a[0] >> 8);
        if (dqsez != 0)
            a1 += pks1 == 0 ? 192 : -192;
        const int a1ul = 15360 - a2p;
        s.a[0] = static_cast<int16_t>(std::clamp(a1, -a1ul, a1ul));

        // Zero coefficients.
        for (int i = 0; i < 6; ++i) {
            int b = s.b[i] - (s.b[i] >> 8);
            if (mag != 0)
                b += (dq ^ s.dq[i]) >= 0 ? 128 : -128;
            s.b[i] = static_cast<int16_t>(b);
        }
    }

    // Difference history.
    for (int i = 5; i > 0; --i)
        s.dq[i] = s.dq[i - 1];
    if (mag == 0)
        s.dq[0] = static_cast<int16_t>(dq >= 0 ? 0x20 : -0x3E0);
    else
        s.dq[0] = static_cast<int16_t>(dq >= 0 ? toFloat(mag) : toFloat(mag) - 0x400);

    // Reconstructed-signal history.
    s.sr[1] = s.sr[0];
    if (sr == 0)
        s.sr[0] = 0x20;
    else if (sr > 0)
        s.sr[0] = static_cast<int16_t>(toFloat(sr));
    else if (sr > -32768)
        s.sr[0] = static_cast<int16_t>(toFloat(-sr) - 0x400);
    else
        s.sr[0] = -0x3E0;

    s.pk[1] = s.pk[0];
    s.pk[0] = static_cast<int16_t>(pk0);

    // Tone detector.
    s.td = !transition && a2p < -11776 ? 1 : 0;

    // Speed control.
    s.dms = static_cast<int16_t>(s.dms + ((fi - s.dms) >> 5));
    s.dml = static_cast<int16_t>(s.dml + (((fi << 2) - s.dml) >> 7));
    if (transition)
        s.ap = 256;
    else if (y < 1536 || s.td == 1 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
        s.ap = static_cast<int16_t>(s.ap + ((0x200 - s.ap) >> 4));
    else
        s.ap = static_cast<int16_t>(s.ap + ((-s.ap) >> 4));
}

// Reconstructs the signal for code, updates the state and returns the 14-bit
// reconstructed signal.
int G726Adpcm::reconstructAndUpdate(const Estimate& e, int y, int code)
{
    const int dq = wrap16(reconstruct((code & 4) != 0, kReconstructionLevels[code], y));
    const int sr = wrap16(dq < 0 ? e.se - (dq & 0x3FFF) : e.se + dq);
    const int dqsez = wrap16(sr + e.sez - e.se);
    update(y, code, dq, sr, dqsez);
    return sr;
}

int G726Adpcm::encode(int16_t sample)
{
    const int sl = sample >> 2;
    const Estimate e = estimate();
    const int y = stepSize();
    const int code = quantize(wrap16(sl - e.se), y);
    reconstructAndUpdate(e, y, code);
    return code;
}

int16_t G726Adpcm::decode(int code)
{
    code &= 7;
    const Estimate e = estimate();
    const int y = stepSize();
    const int sr = reconstructAndUpdate(e, y, code);
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

} // namespace dvr
