#pragma once
// Stands in for the programs' message boxes while it lives: records the text
// and caption of every box asked for, in order, and answers at once (OK, or
// the chosen answer to a Yes/No question). Any thread may ask.

#include "platform/ui/MessageBoxes.h"

#include <QStringList>

#include <mutex>

namespace dvr::test {

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        m_oldHandler = ui::SetMessageHandler([this](const ui::MessageRequest& request) {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(request.text);
            m_captions.push_back(request.caption);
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
    void clearMessages()
    {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
        m_captions.clear();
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
    bool m_answerYes = true;
};

} // namespace dvr::test
