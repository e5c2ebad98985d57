#pragma once
// A SetupHost without a recorder: a mirror of its own, the messages the pages
// send in order, and the login facts a test sets. For tests of the setup
// dialog and its pages that need no connection.

#include "viewer/setup/core/SetupHost.h"

#include <string>
#include <vector>

namespace dvr::test {

class FakeSetupHost : public setup::SetupHost {
public:
    DvrSettings settings() const override { return mirror; }
    void editSettings(const std::function<void(DvrSettings&)>& edit) override { edit(mirror); }
    void send(const Message& message) override { sent.push_back(message); }
    bool answerPending() const override { return pending; }
    void setAnswerPending(bool on) override { pending = on; }
    int channelCount() const override { return channels; }
    uint32_t dvrModel() const override { return model; }
    bool isAdmin() const override { return admin; }
    std::string loginUser() const override { return user; }
    std::string loginPassword() const override { return password; }
    bool adminPasswordReported() const override { return passwordReported; }

    DvrSettings mirror;
    std::vector<Message> sent;
    bool pending = false;
    int channels = 16;
    uint32_t model = 22;
    bool admin = true;
    std::string user = "admin";
    std::string password = "1234";
    bool passwordReported = true;
};

} // namespace dvr::test
