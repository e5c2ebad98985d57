/*
 * Copies the sub-user slots from the settings mirror into editable rows and, on Update, writes
 * them back and builds the messages to send. Open must run first, because OnUpdate overwrites
 * every id in the mirror from the rows. The messages are built from the mirror, not from the rows,
 * so storing has to come before building.
 */
#include "viewer/setup/core/SubUserPageModel.h"

#include "viewer/connection/LoginRules.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/protocol/WireRecord.h"

#include <algorithm>
#include <cstring>

namespace dvr::setup {

namespace {

bool idsAcceptable(const SubUserSettings& subUser)
{
    std::array<std::string, kSubUserSlots> folded;
    for (std::size_t k = 0; k < folded.size(); ++k)
        folded[k] = lowerUserId(subUser.userId[k]);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        // An empty slot is an unused account: it clashes with nothing.
        if (folded[i].empty())
            continue;
        // The main window grants a login that folds to "admin" every right.
        if (isAdminUser(subUser.userId[i]))
            return false;
        // Starting at i + 1 visits each pair once. An empty later slot cannot match, since
        // folded[i] is non-empty here.
        for (std::size_t j = i + 1; j < folded.size(); ++j) {
            if (folded[i] == folded[j])
                return false;
        }
    }
    return true;
}

} // namespace

void SubUserPageModel::Open(const DvrSettings& settings)
{
    const SubUserSettings& s = settings.subUser;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        SubUserRow& row = m_rows[k];
        row.userId = fieldText(s.userId[k]);
        row.setup = s.setup[k] != 0;
        row.search = s.search[k] != 0;
        row.ptz = s.ptz[k] != 0;
        row.network = s.network[k] != 0;
        row.timeout = selectionIn(s.timeout[k], kSubUserTimeoutTexts);
    }
}

SubUserPageModel::UpdateResult SubUserPageModel::OnUpdate(DvrSettings& settings)
{
    SubUserSettings& s = settings.subUser;
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        auto& slot = s.userId[k];
        // Without the clearing, "bob" stored over "robert" would read back as "bobert". An id that
        // fills the slot is left without a NUL.
        slot.fill('\0');
        const std::string& id = m_rows[k].userId;
        std::memcpy(slot.data(), id.data(), std::min(id.size(), slot.size()));
    }
    // The check reads the mirror, so ids are compared as cut to the slot size: rows that differ
    // only beyond it count as duplicates.
    if (!idsAcceptable(s))
        return {true, {}};
    for (std::size_t k = 0; k < m_rows.size(); ++k) {
        const SubUserRow& row = m_rows[k];
        s.setup[k] = row.setup ? 1 : 0;
        s.search[k] = row.search ? 1 : 0;
        s.ptz[k] = row.ptz ? 1 : 0;
        s.network[k] = row.network ? 1 : 0;
        storeSelection(s.timeout[k], row.timeout);
    }
    std::vector<Message> group;
    for (CommandCode code : {CFG_SUB_USER_IDS, CFG_SUB_USER_SETUP, CFG_SUB_USER_SEARCH,
                             CFG_SUB_USER_PTZ, CFG_SUB_USER_NETWORK, CFG_SUB_USER_TIMEOUT})
        group.push_back(settingCommand(settings, code));
    return {false, std::move(group)};
}

} // namespace dvr::setup
