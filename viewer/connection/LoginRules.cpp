/*
 * Decides who is an administrator, when to log out and whether a recorder's model is served, from
 * raw fields of the login and its replies. applyDvrInfoReply joins the model and version rules: it
 * stores the body, judges its length, then its model code. The rest are stateless helpers.
 */
#include "viewer/connection/LoginRules.h"

#include "viewer/protocol/WireRecord.h"

#include <limits>

namespace dvr {

std::string lowerUserId(std::span<const char> userId)
{
    std::string id = fieldText(userId);
    for (char& c : id) {
        // Changes ASCII letters without the locale, so the result is the same on every system.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return id;
}

bool isAdminUser(std::span<const char> userId)
{
    return lowerUserId(userId) == "admin";
}

int32_t logoutTimeMs(uint8_t logoutCode)
{
    constexpr int32_t kMinutes[] = {5, 10, 15, 30, 60};
    // Checked before the table is indexed; code 3 gives 15 * 60 * 1000 = 900000 ms.
    if (logoutCode < 1 || logoutCode > 5)
        return 0;
    return kMinutes[logoutCode - 1] * 60 * 1000;
}

int channelCountForModel(uint32_t model)
{
    switch (model & 0xFF) {
    case 4:
        return 4;
    case 8:
    case 129:
        return 8;
    case 22:
        return 16;
    default:
        return 0;
    }
}

int32_t firmwareNumber(std::span<const char> versionText)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    // "2.1.05" gives 2105, and "1.2b3" stops at the letter with 12.
    for (const char c : fieldText(versionText)) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9')
            break;
        // Capped at each digit, so the 64-bit value cannot overflow however long the text is.
        value = std::min(value * 10 + (c - '0'), kMax);
    }
    return static_cast<int32_t>(value);
}

DvrInfoOutcome applyDvrInfoReply(DvrInfo& info, std::span<const uint8_t> body)
{
    info.update(body);
    DvrInfoOutcome out;
    out.model = info.model;
    // Length comes before the model: a reply of another size passes with 16 channels whatever its
    // model word says.
    if (body.size() != DvrInfo::kSize) {
        out.kind = DvrInfoOutcome::Kind::OldRecorder;
        out.channelCount = 16;
        return out;
    }
    out.channelCount = channelCountForModel(info.model);
    if (out.channelCount == 0) {
        out.kind = DvrInfoOutcome::Kind::InvalidModel;
        return out;
    }
    out.kind = DvrInfoOutcome::Kind::Accepted;
    out.hasVersion = true;
    out.version = firmwareNumber(info.versionText);
    return out;
}

} // namespace dvr
