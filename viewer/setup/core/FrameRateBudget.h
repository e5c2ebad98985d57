#pragma once
// The Record page's frame-rate budget: the recording load of a recorder (a
// resolution weight times frames per second, summed over the channels that
// record) must stay within a limit fixed by its channel count, its model and
// its video format. When the user changes a channel's resolution, frame rate
// or record mode, BalanceFrameRates slows the other recording channels down
// until the load fits.

#include "viewer/protocol/DvrSettings.h"

#include <cstdint>

namespace dvr::setup {

class FrameRateBudget {
public:
    // `channelCount` 4, 8 or 16; `dvrModel` the model word of the recorder's
    // information; `pal` from the reported video format.
    FrameRateBudget(int channelCount, uint32_t dvrModel, bool pal);

    // Frames per second a frame-rate index counts for: the seven rates of the
    // list, 1 for the indices 7 and 8 that only a recorder reports, 0 beyond.
    static int FramesPerSecond(int frameRateIndex, bool pal);

    // Weight of the resolution (4 FULL, 2 HALF, 1 NORMAL, 4 for any other
    // value) times the frames per second of the index.
    int FrameLoad(int resolution, int frameRateIndex) const;
    // The load of the channels that record ("Disable" channels do not count).
    int TotalFrameLoad(const RecordSettings& record) const;
    // The most the recorder takes.
    int FrameBudget() const;

    // Walks the channels down from the highest (wrapping to it after channel
    // 1), slowing one recording channel by one rate step at each visit until
    // the load fits. The protected channel (the one the page shows) and
    // channels already at or past the walk's slowest rate are never changed;
    // no channel gets faster. A full pass without a change ends the walk too.
    void BalanceFrameRates(RecordSettings& record, int protectedChannel) const;

    // The first channel index the walk visits and the slowest rate index it
    // lowers a channel to.
    int firstChannel() const;
    int slowestIndex() const;

    int channelCount() const { return m_channelCount; }
    bool pal() const { return m_pal; }

private:
    int m_channelCount;
    uint32_t m_dvrModel;
    bool m_pal;
};

} // namespace dvr::setup
