#pragma once
// The System page without its window: what it shows of the mirror and the
// login, and the group its Update sends. The page stores nothing into the
// mirror; it sends from its controls.
//
// The password setting of the group: a sub-user's own password
// (CFG_USER_PASSWORD); for the administrator CFG_ADMIN_PASSWORD, but only when
// the recorder reported its password on this connection or the user typed
// one. Otherwise the mirror's block may be another recorder's (the mirror
// outlives connections) or zeros, and sending it back would set that as this
// recorder's password: the group then holds three settings.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"
#include "viewer/setup/core/PageLists.h"

#include <array>
#include <string>
#include <vector>

namespace dvr::setup {

inline constexpr std::array<const char*, 6> kLanguageTexts{"ENGLISH", "CHINESS", "JAPAN",
                                                           "KOREAN",  "TURKEY",  "ITALIAN"};
inline constexpr std::array<const char*, 2> kTimeFormatTexts{"12HOUR", "24HOUR"};
inline constexpr std::array<const char*, 3> kDateFormatTexts{"MM-DD-YY", "DD-MM-YY", "YY-MM-DD"};

// Who is logged in, as the page needs it.
struct SystemLogin {
    bool administrator = false;
    std::string userId;
    std::string password;           // plain password of the login
    bool adminPasswordReported = false; // on this connection
};

struct SystemChoices {
    int language = kNoSelection;
    int timeFormat = kNoSelection;
    int dateFormat = kNoSelection;
    std::string password;       // the password field (digits)
    bool passwordTyped = false; // the user changed the field since the page opened

    bool operator==(const SystemChoices&) const = default;
};

class SystemPageModel {
public:
    void Open(const DvrSettings& settings, const SystemLogin& login);

    SystemChoices& choices() { return m_choices; }
    const SystemChoices& choices() const { return m_choices; }
    const std::string& versionText() const { return m_versionText; }
    const std::string& videoFormatText() const { return m_videoFormatText; }

    // The settings of the group in their order (the group end is not part of
    // it). A list without a selection sends the mirror's value.
    std::vector<Message> OnUpdate(const DvrSettings& settings) const;

private:
    SystemLogin m_login;
    SystemChoices m_choices;
    std::string m_versionText;
    std::string m_videoFormatText;
};

} // namespace dvr::setup
