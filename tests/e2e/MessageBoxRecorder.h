#pragma once
// Stands in for the programs' message boxes while it lives: records the text,
// caption and icon of every box asked for, in order, and answers at once (OK,
// or the chosen answer to a Yes/No question), after running the hook given
// to onMessage (which sees the windows as they stand behind the box). Any
// thread may ask.

#include "platform/ui/MessageBoxes.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace dvr::test {

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        m_oldHandler = ui::SetMessageHandler([this](const ui::MessageRequest& request) {
            std::function<void(const ui::MessageRequest&)> hook;
            {
                std::lock_guard lock(m_mutex);
                hook = m_hook;
            }
            if (hook)
                hook(request);
            std::lock_guard lock(m_mutex);
            m_messages.push_back(request.text);
            m_captions.push_back(request.caption);
            m_icons.push_back(request.icon);
            if (request.buttons == ui::MessageButtons::YesNo)
                return m_answerYes ? ui::MessageResult::Yes : ui::MessageResult::No;
            return ui::MessageResult::Ok;
        });
    }
    ~MessageBoxRecorder() { ui::SetMessageHandler(m_oldHandler); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The texts of the message boxes shown so far, in order.
    QStringList messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    QStringList captions() const
    {
        std::lock_guard lock(m_mutex);
        return m_captions;
    }
    std::vector<ui::MessageIcon> icons() const
    {
        std::lock_guard lock(m_mutex);
        return m_icons;
    }
    void clearMessages()
    {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
        m_captions.clear();
        m_icons.clear();
    }
    // Runs `hook` for every box from now on, before it is recorded.
    void onMessage(std::function<void(const ui::MessageRequest&)> hook)
    {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    // The answer to Yes/No questions.
    void answerYes(bool yes)
    {
        std::lock_guard lock(m_mutex);
        m_answerYes = yes;
    }

private:
    ui::MessageHandler m_oldHandler;
    mutable std::mutex m_mutex;
    QStringList m_messages;
    QStringList m_captions;
    std::vector<ui::MessageIcon> m_icons;
    std::function<void(const ui::MessageRequest&)> m_hook;
    bool m_answerYes = true;
};

} // namespace dvr::test
