#pragma once
// The Sub users page without its window: the ten sub-user slots (user id,
// four rights, log-out time) as its controls show them, the check of the ids,
// and the group its Update sends.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <array>
#include <string>
#include <vector>

namespace dvr::setup {

inline constexpr int kSubUserSlots = 10;
// The longest id the user can type (a longer reported id is shown whole).
inline constexpr int kSubUserIdLength = 8;
inline constexpr const char* kDuplicateUserIdText = "Duplicate User ID";

struct SubUserRow {
    std::string userId; // bytes of the id, as the recorder keeps them
    bool setup = false;
    bool search = false;
    bool ptz = false;
    bool network = false;
    int timeout = kNoSelection; // selection of the "Timeout" list

    bool operator==(const SubUserRow&) const = default;
};

class SubUserPageModel {
public:
    struct UpdateResult {
        // The ids failed the check: "Duplicate User ID" is shown, nothing is
        // sent and the rights in the mirror are unchanged (the ids are stored).
        bool duplicate = false;
        // The six settings, in their order (the group end is not part of it).
        std::vector<Message> group;
    };

    std::array<SubUserRow, kSubUserSlots>& rows() { return m_rows; }
    const std::array<SubUserRow, kSubUserSlots>& rows() const { return m_rows; }

    // Reads the ten slots: each id up to its NUL, or its whole field when it
    // has none.
    void Open(const DvrSettings& settings);
    // Writes the ids into the mirror (each slot cleared, then the id's bytes,
    // at most the field's 16), then checks them: two non-empty ids equal after
    // folding, or one that folds to "admin", stop here (empty slots are unused
    // accounts and clash with nothing). Otherwise stores the rights and
    // log-out times and returns the group.
    UpdateResult OnUpdate(DvrSettings& settings);

private:
    std::array<SubUserRow, kSubUserSlots> m_rows{};
};

} // namespace dvr::setup
