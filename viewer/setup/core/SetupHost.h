#pragma once
// What a page of the remote setup reaches outside itself: the settings mirror,
// the control connection, the answer flag and the login's facts. The dialog
// hands one SetupHost to every page it builds; the viewer's is
// ConnectionSetupHost (the recorder connection and the login), a test may
// give its own.
//
// UI thread only. The mirror and the flags behind it are shared with the
// control receiver thread: pages read the mirror by copy (settings()) and
// change it only through editSettings(), which holds the mirror's lock while
// the edit runs.

#include "viewer/protocol/DvrSettings.h"
#include "viewer/protocol/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dvr::setup {

class SetupHost {
public:
    virtual ~SetupHost() = default;

    // --- the settings mirror ---
    virtual DvrSettings settings() const = 0;
    virtual void editSettings(const std::function<void(DvrSettings&)>& edit) = 0;

    // --- the control connection ---
    // One message, header and body together; a failed send is not reported
    // (the answer timer reports the silence).
    virtual void send(const Message& message) = 0;

    // --- the answer of the recorder to a set group ---
    // True from a page's Update until the recorder's answer or the page's
    // time-out.
    virtual bool answerPending() const = 0;
    virtual void setAnswerPending(bool pending) = 0;

    // --- the login ---
    virtual int channelCount() const = 0; // 4, 8 or 16
    virtual uint32_t dvrModel() const = 0;
    virtual bool isAdmin() const = 0;
    virtual std::string loginUser() const = 0;
    // The plain password of the login (a sub-user's password field shows it).
    virtual std::string loginPassword() const = 0;
    // The recorder reported its administrator password on this connection.
    virtual bool adminPasswordReported() const = 0;
};

// The page protocol's sending: the answer flag is set, every setting of
// `group` goes out in order, then CMD_GROUP_END.
void sendGroup(SetupHost& host, const std::vector<Message>& group);

} // namespace dvr::setup
