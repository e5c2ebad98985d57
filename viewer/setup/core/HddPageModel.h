#pragma once
// The HDD page without its window: the disk's size texts and the overwrite
// switch, sent from the list (the mirror is not changed).

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <string>

namespace dvr::setup {

// "%6.2f GBytes": 12.5 gives " 12.50 GBytes".
std::string gigabytesText(float gigabytes);

class HddPageModel {
public:
    void Open(const DvrSettings& settings);

    const std::string& totalText() const { return m_totalText; }
    const std::string& freeText() const { return m_freeText; }
    int& overwrite() { return m_overwrite; }
    int overwrite() const { return m_overwrite; }

    // CFG_HDD_OVERWRITE from the list; a list without a selection sends the
    // reported value.
    Message OnUpdate(const DvrSettings& settings) const;

private:
    std::string m_totalText;
    std::string m_freeText;
    int m_overwrite = kNoSelection;
};

} // namespace dvr::setup
