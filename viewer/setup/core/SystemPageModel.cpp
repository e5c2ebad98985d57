/*
 * Fills the page's controls from the mirror and the login, then turns the edited controls into
 * setting messages. Open keeps a copy of the login, which OnUpdate uses to choose the password
 * message, so Open must come first.
 */
#include "viewer/setup/core/SystemPageModel.h"

#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/PasswordBlock.h"
#include "viewer/setup/core/FixedText.h"

namespace dvr::setup {

namespace {

int32_t listValue(int selection, int32_t mirrorValue)
{
    // Index 0 is a real choice: selection 0 over mirror value 2 sends 0, while a negative
    // selection sends 2.
    return selection >= 0 ? selection : mirrorValue;
}

} // namespace

void SystemPageModel::Open(const DvrSettings& settings, const SystemLogin& login)
{
    const SystemSettings& system = settings.system;
    m_login = login;
    m_versionText = fixedText(system.versionText);
    m_videoFormatText = system.videoFormat == 0 ? "NTSC" : "PAL";
    // The reset also drops passwordTyped and the old password, so typing from an earlier opening
    // cannot trigger a send. An administrator without a reported password starts with an empty
    // field.
    m_choices = {};
    m_choices.language = selectionIn(system.language, kLanguageTexts);
    m_choices.timeFormat = selectionIn(system.timeFormat, kTimeFormatTexts);
    m_choices.dateFormat = selectionIn(system.dateFormat, kDateFormatTexts);
    if (!login.administrator)
        m_choices.password = login.password;
    else if (login.adminPasswordReported)
        m_choices.password = decipherPassword(system.adminPassword);
}

std::vector<Message> SystemPageModel::OnUpdate(const DvrSettings& settings) const
{
    const SystemSettings& system = settings.system;
    std::vector<Message> group;
    group.push_back(settingCommand(CFG_LANGUAGE, listValue(m_choices.language, system.language)));
    if (!m_login.administrator)
        group.push_back(userPasswordCommand(m_login.userId, m_choices.password));
    else if (m_login.adminPasswordReported || m_choices.passwordTyped)
        group.push_back(adminPasswordCommand(m_choices.password));
    group.push_back(
        settingCommand(CFG_TIME_FORMAT, listValue(m_choices.timeFormat, system.timeFormat)));
    group.push_back(
        settingCommand(CFG_DATE_FORMAT, listValue(m_choices.dateFormat, system.dateFormat)));
    return group;
}

} // namespace dvr::setup
