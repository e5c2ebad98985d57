#pragma once
// The viewer's SetupHost: the mirror, flags and login facts of the recorder
// connection's ConnectionState, the control socket for sending, and the user
// id and plain password of the login (the main window keeps them).

#include "viewer/connection/RecorderConnection.h"
#include "viewer/setup/core/SetupHost.h"

#include <functional>
#include <string>

namespace dvr::setup {

class ConnectionSetupHost : public SetupHost {
public:
    // `login` returns the user id and plain password of the current login.
    using LoginSource = std::function<std::pair<std::string, std::string>()>;

    ConnectionSetupHost(RecorderConnection& connection, LoginSource login)
        : m_connection(connection), m_login(std::move(login))
    {
    }

    DvrSettings settings() const override { return m_connection.state().settings(); }
    void editSettings(const std::function<void(DvrSettings&)>& edit) override
    {
        m_connection.state().editSettings(edit);
    }
    void send(const Message& message) override { m_connection.sendCommand(message); }
    bool answerPending() const override { return m_connection.state().answerPending(); }
    void setAnswerPending(bool pending) override
    {
        m_connection.state().setAnswerPending(pending);
    }
    int channelCount() const override { return m_connection.state().channelCount(); }
    uint32_t dvrModel() const override { return m_connection.state().dvrModel(); }
    bool isAdmin() const override { return m_connection.state().isAdmin(); }
    std::string loginUser() const override { return m_login().first; }
    std::string loginPassword() const override { return m_login().second; }
    bool adminPasswordReported() const override
    {
        return m_connection.state().adminPasswordReported();
    }

private:
    RecorderConnection& m_connection;
    LoginSource m_login;
};

} // namespace dvr::setup
