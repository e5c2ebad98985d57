#pragma once
// The programs' message boxes. A box shown on the UI thread returns when the
// user closes it; a box asked for by a worker thread is handed to the UI
// thread and the worker goes on at once (it never waits for the user).

#include <QString>

#include <functional>

class QWidget;

namespace dvr::ui {

enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No, Posted };
// The icon of a box: Yes/No questions always show Question.
enum class MessageIcon { Warning, Information, Question };

struct MessageRequest {
    QString caption;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::Warning;
};

// Takes the place of the real boxes (tests read what would have been shown
// and answer for the user); an empty handler brings the real boxes back.
// The handler runs on the UI thread. Returns the handler it replaces.
using MessageHandler = std::function<MessageResult(const MessageRequest&)>;
MessageHandler SetMessageHandler(MessageHandler handler);

// A message with the exclamation icon and an OK button, owned by `owner`
// (the active window when null). The caption is the application's name
// unless one is given. From a worker thread the box is posted and the result
// is Posted.
MessageResult ShowMessage(const QString& text, QWidget* owner = nullptr,
                          const QString& caption = {});
// The same with the information icon: news that something went well.
MessageResult ShowInformation(const QString& text, QWidget* owner = nullptr,
                              const QString& caption = {});

// A question with the buttons Yes and No; true for Yes. UI thread only (from
// another thread nothing is shown and the answer is No).
bool AskYesNo(const QString& text, const QString& caption, QWidget* owner = nullptr);

// printf-style text in a message box, as ShowMessage with no owner.
void ShowWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace dvr::ui
