#pragma once
// The Event page without its window: which event entries of the settings
// mirror its lists show, the frame-rate rule (an event rate is taken only when
// it is slower than the channel's record rate) and the group its Update sends.
// recordEnable and deleteLock are reported by the recorder only: the page
// neither shows nor sends them.
//
// The window keeps `choices()` equal to its lists' selections (kNoSelection for
// a list without one) and calls the handlers with the mirror locked.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <vector>

namespace dvr::setup {

struct EventChoices {
    int quality = kNoSelection;
    int frameRate = kNoSelection;
    int type = kNoSelection;
    int preRecord = kNoSelection;
    int duration = kNoSelection; // the field holds the selection + 1
    int sensitivity = kNoSelection;
    int sensorType = kNoSelection;
    int input = kNoSelection;
    int triggerOut = kNoSelection;
    int buzzerOut = kNoSelection;

    bool operator==(const EventChoices&) const = default;
};

class EventPageModel {
public:
    int channel() const { return m_channel; }
    EventChoices& choices() { return m_choices; }
    const EventChoices& choices() const { return m_choices; }

    void Open(const DvrSettings& settings, int channel);
    // Stores the lists into the old channel's entries, then shows `channel`.
    void OnSelectChannel(DvrSettings& settings, int channel);
    // A new frame-rate selection: kept and stored when it is slower (a higher
    // index) than the shown channel's record rate, otherwise the list goes back
    // to the stored event rate. Returns the list's selection afterwards.
    int OnFrameRateChange(DvrSettings& settings, int selection);
    // Shows the shown channel's event rate of the mirror again (the Record
    // page's Update copies the record rates over the event rates).
    void ShowFrameRate(const DvrSettings& settings);
    // Stores the lists and returns the ten event settings in their order (the
    // group end is not part of it).
    std::vector<Message> OnUpdate(DvrSettings& settings);

private:
    void show(const DvrSettings& settings);
    void store(DvrSettings& settings) const;

    int m_channel = 0;
    EventChoices m_choices;
};

} // namespace dvr::setup
