#pragma once
// The Record page without its window: which entries of the settings mirror its
// lists show, what a list change stores and balances, and the group its
// Update sends.
//
// The window keeps `choices()` equal to its lists' selections (kNoSelection for
// a list without one) and calls the handlers with the mirror locked
// (ConnectionState::editSettings).

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/FrameRateBudget.h"
#include "viewer/setup/core/PageLists.h"

#include <vector>

namespace dvr::setup {

struct RecordChoices {
    // Recorder-wide.
    int waterMark = kNoSelection;
    int stopKey = kNoSelection;
    int scheduleUse = kNoSelection;
    // The shown channel's.
    int resolution = kNoSelection;
    int use = kNoSelection;
    int quality = kNoSelection;
    int frameRate = kNoSelection;
    int audio = kNoSelection;
    int deleteLock = kNoSelection;

    bool operator==(const RecordChoices&) const = default;
};

class RecordPageModel {
public:
    explicit RecordPageModel(FrameRateBudget budget) : m_budget(budget) {}

    const FrameRateBudget& budget() const { return m_budget; }
    int channel() const { return m_channel; }
    RecordChoices& choices() { return m_choices; }
    const RecordChoices& choices() const { return m_choices; }

    // Shows `channel` (an index of the channel list) and the recorder-wide values.
    void Open(const DvrSettings& settings, int channel);
    // Stores what the lists show into the old channel's entries, then shows
    // `channel`. Nothing is balanced or sent.
    void OnSelectChannel(DvrSettings& settings, int channel);
    // A new selection of the resolution, frame-rate or record-mode list: stored
    // into the shown channel's entry, then the other channels are balanced.
    void OnResolutionChange(DvrSettings& settings, int selection);
    void OnFrameRateChange(DvrSettings& settings, int selection);
    void OnRecordModeChange(DvrSettings& settings, int selection);
    // Stores the lists and returns the settings of the group in their order:
    // the record settings, then the record frame rates as the event frame rates
    // (copied over the mirror's event frame rates). The group end is not part
    // of it.
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    void show(const DvrSettings& settings);
    void store(DvrSettings& settings) const;

    FrameRateBudget m_budget;
    int m_channel = 0;
    RecordChoices m_choices;
};

} // namespace dvr::setup
