/*
 * Runs the sub-user page through its whole cycle: a settings mirror is opened into ten rows, the
 * rows are edited, and an update either refuses them or returns six messages. Open has to come
 * first, since it fills the rows that the tests then change. The update compares the ids without
 * regard to case, counts the administrator's id as taken and passes over empty slots. Ids reach
 * the mirror even when the update is refused, while the rights do not. The bodies are checked byte
 * by byte, with ids in 16-byte fields and one byte per slot for everything else.
 */
#include "viewer/setup/core/SubUserPageModel.h"

#include "viewer/protocol/WireRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::setup::SubUserPageModel;

// Changes the ids only, so rights and timeouts stay as Open loaded them. The list must not be
// longer than the page's ten rows.
void setIds(SubUserPageModel& page, const std::vector<std::string>& ids)
{
    for (std::size_t k = 0; k < ids.size(); ++k)
        page.rows()[k].userId = ids[k];
}

std::vector<std::string> distinctIds()
{
    return {"user1", "user2", "user3", "user4", "user5",
            "user6", "user7", "user8", "user9", "user10"};
}

TEST(SubUserPageModel, IdsThatClashAreRefusedAndStayInTheMirror)
{
    struct Case {
        const char* what;
        std::vector<std::string> ids;
    };
    // The clashing slots lie apart, 0 and 9 or 1 and 7, so comparing neighbours alone would not
    // find them. In the administrator cases no other row has the same id: the clash is with the
    // reserved name itself.
    std::vector<Case> cases{
        {"ids differing only in case", {"Guard", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "gUARD"}},
        {"two equal ids among empty slots", {"", "night", "", "", "", "", "", "night", "", ""}},
        {"an id of the administrator", {"a", "b", "c", "AdMiN", "e", "f", "g", "h", "i", "j"}},
        {"the administrator's id itself", {"admin", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        {"ADMIN among empty slots", {"guard", "", "", "", "", "", "", "", "", "ADMIN"}},
    };
    for (const Case& c : cases) {
        DvrSettings s;
        // Every slot starts with setup 1 and timeout 3. The edits to row 0 below, false and 5,
        // would be visible in the mirror if a refused update stored them.
        s.subUser.setup.fill(1);
        s.subUser.timeout.fill(3);
        SubUserPageModel page;
        page.Open(s);
        setIds(page, c.ids);
        page.rows()[0].setup = false;
        page.rows()[0].timeout = 5;
        const SubUserPageModel::UpdateResult result = page.OnUpdate(s);
        EXPECT_TRUE(result.duplicate) << c.what;
        // A refused update hands back no messages, so the caller has nothing to send by mistake.
        EXPECT_TRUE(result.group.empty()) << c.what;
        for (std::size_t k = 0; k < 10; ++k)
            EXPECT_EQ(dvr::fieldText(s.subUser.userId[k]), c.ids[k]) << c.what;
        EXPECT_EQ(s.subUser.setup[0], 1) << c.what; // the rights are not stored
        EXPECT_EQ(s.subUser.timeout[0], 3) << c.what;
    }
    EXPECT_STREQ(dvr::setup::kDuplicateUserIdText, "Duplicate User ID");
}

// Empty slots are unused accounts, not duplicates of each other: a recorder
// with fewer than ten sub-users has its rights changed without dummy ids.
TEST(SubUserPageModel, EmptySlotsAreNotDuplicates)
{
    const std::vector<std::vector<std::string>> cases{
        {"user", "", "", "", "", "", "", "", "", ""},
        {"", "", "", "guard", "", "", "night", "", "", ""},
        {"", "", "", "", "", "", "", "", "", ""},
    };
    for (const auto& ids : cases) {
        DvrSettings s;
        SubUserPageModel page;
        page.Open(s);
        setIds(page, ids);
        // Slots 5 and 9 are empty in all three cases, so this also shows that the rights of a slot
        // without an id are sent and not dropped.
        page.rows()[5].search = true;
        page.rows()[9].timeout = 5; // "60"
        const SubUserPageModel::UpdateResult result = page.OnUpdate(s);
        ASSERT_FALSE(result.duplicate) << ids[0];
        ASSERT_EQ(result.group.size(), 6u);
        // Ten fields of 16 bytes, slot k starting at 16 * k: "night" in slot 6 lies at byte 96.
        // Empty slots stay zero.
        Bytes idBytes(160, 0);
        for (std::size_t k = 0; k < 10; ++k)
            std::copy(ids[k].begin(), ids[k].end(), idBytes.begin() + static_cast<long>(16 * k));
        EXPECT_EQ(result.group[0].body, idBytes);
        EXPECT_EQ(result.group[2].body, (Bytes{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
        // The timeout byte is the list's entry number, 5, and not the 60 seconds it stands for.
        EXPECT_EQ(result.group[5].body, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
    }
}

TEST(SubUserPageModel, DistinctIdsSendTheSixSettings)
{
    DvrSettings s;
    // Has no entry, so the row opens without a selection. The 8 must still come back as the last
    // byte of the timeout body.
    s.subUser.timeout[9] = 8; // outside the list: kept
    SubUserPageModel page;
    page.Open(s);
    EXPECT_EQ(page.rows()[9].timeout, dvr::setup::kNoSelection);
    setIds(page, distinctIds());
    page.rows()[0].userId = "ABCDEFGH"; // eight characters
    // Each right is set on a different row, so two bodies in the wrong order can't match: setup
    // has its 1 at slot 1, search at 2, ptz at 3 and network at 4.
    page.rows()[1].setup = true;
    page.rows()[2].search = true;
    page.rows()[3].ptz = true;
    page.rows()[4].network = true;
    page.rows()[3].timeout = 4; // "30"
    const SubUserPageModel::UpdateResult result = page.OnUpdate(s);
    ASSERT_FALSE(result.duplicate);
    const std::vector<CommandCode> codes{0x13000023, 0x13000024, 0x13000025,
                                         0x13000026, 0x13000027, 0x13000028};
    // The counts must agree before the loop indexes the group by the list of codes.
    ASSERT_EQ(result.group.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(result.group[i].code, codes[i]) << i;

    const Bytes& ids = result.group[0].body;
    ASSERT_EQ(ids.size(), 160u);
    EXPECT_EQ(Bytes(ids.begin(), ids.begin() + 16),
              (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0, 0, 0, 0, 0, 0, 0}));
    // Slot 9 starts at 9 * 16 = 144 and runs to the end of the body.
    EXPECT_EQ(Bytes(ids.begin() + 144, ids.end()),
              (Bytes{'u', 's', 'e', 'r', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result.group[1].body, (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result.group[2].body, (Bytes{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result.group[3].body, (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result.group[4].body, (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result.group[5].body, (Bytes{0, 0, 0, 4, 0, 0, 0, 0, 0, 8}));
}

// An id the recorder reports without a NUL fills its whole field: it is read
// to the end of the field, never beyond, and written back within it.
TEST(SubUserPageModel, IdsWithoutTerminatorStayWithinTheirField)
{
    DvrSettings s;
    // Exactly 16 characters, so no room is left for a NUL. A read that looked for one would run on
    // into slot 5.
    const std::string full = "0123456789abcdef";
    std::copy(full.begin(), full.end(), s.subUser.userId[4].begin());
    // The other slots get ids of their own, because this test is about length and must not be
    // refused for a clash.
    for (std::size_t k = 0; k < 10; ++k) {
        if (k != 4)
            dvr::setFieldText(s.subUser.userId[k], "id" + std::to_string(k));
    }
    std::copy(full.begin(), full.end(), s.subUser.userId[9].begin());
    SubUserPageModel page;
    page.Open(s);
    EXPECT_EQ(page.rows()[4].userId, full);
    EXPECT_EQ(page.rows()[9].userId, full);
    page.rows()[9].userId = full + "overflow"; // longer than the field
    // Slots 4 and 9 were loaded with the same id. The new first letter keeps them apart even after
    // the cut to 16 characters; otherwise the update could be refused as a duplicate.
    page.rows()[9].userId[0] = 'X';
    const SubUserPageModel::UpdateResult result = page.OnUpdate(s);
    ASSERT_FALSE(result.duplicate);
    const Bytes& ids = result.group[0].body;
    EXPECT_EQ(std::string(ids.begin() + 64, ids.begin() + 80), full);
    // The 24 characters are cut to the field's 16: "overflow" is dropped and nothing is written
    // past byte 159.
    EXPECT_EQ(std::string(ids.begin() + 144, ids.end()), "X123456789abcdef");
}

} // namespace
