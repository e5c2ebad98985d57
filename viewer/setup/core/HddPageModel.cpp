/*
 * Fills the page's two size texts and its overwrite choice from the mirror when the page opens,
 * and builds the overwrite command from that choice without writing to the mirror.
 */
#include "viewer/setup/core/HddPageModel.h"

#include "viewer/protocol/ClientCommands.h"

#include <cstdio>

namespace dvr::setup {

std::string gigabytesText(float gigabytes)
{
    // Even the largest float, with 39 digits before the point, fits with the unit and the NUL.
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f GBytes", static_cast<double>(gigabytes));
    return text;
}

void HddPageModel::Open(const DvrSettings& settings)
{
    m_totalText = gigabytesText(settings.hdd.totalGb);
    m_freeText = gigabytesText(settings.hdd.freeGb);
    m_overwrite = selectionIn(settings.hdd.overwrite, kNoYesTexts);
}

Message HddPageModel::OnUpdate(const DvrSettings& settings) const
{
    return settingCommand(CFG_HDD_OVERWRITE,
                          m_overwrite >= 0 ? m_overwrite : settings.hdd.overwrite);
}

} // namespace dvr::setup
