/*
 * Builds OK and Yes/No boxes from one request structure and passes each through the same function,
 * which offers it to an installed handler first and otherwise opens a QMessageBox. OK boxes are
 * shown directly on the application's thread and queued to it from others, while a question asked
 * off that thread is answered No at once. The handler is shared between threads under a mutex.
 */
#include "platform/ui/MessageBoxes.h"

#include "platform/ui/PostToUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace dvr::ui {
namespace {

std::mutex g_handlerMutex;
MessageHandler g_handler;

// Returns a copy, so the lock is released before the handler runs; a handler can then call
// SetMessageHandler without locking the mutex twice.
MessageHandler currentHandler()
{
    std::lock_guard lock(g_handlerMutex);
    return g_handler;
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

// Shows the box on the UI thread; `modal` waits for the user.
MessageResult present(const MessageRequest& request, QWidget* owner, bool modal)
{
    if (const MessageHandler handler = currentHandler())
        return handler(request);
    if (!owner)
        owner = QApplication::activeWindow();
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    const QMessageBox::StandardButtons buttons =
        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    const QMessageBox::Icon icon = yesNo ? QMessageBox::Question
                                   : request.icon == MessageIcon::Information
                                       ? QMessageBox::Information
                                       : QMessageBox::Warning;
    // A queued box has no caller waiting for an answer, so it lives on the heap, open() returns at
    // once and closing the box deletes it.
    if (!modal) {
        auto* box = new QMessageBox(icon, request.caption, request.text, buttons, owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return MessageResult::Posted;
    }
    QMessageBox box(icon, request.caption, request.text, buttons, owner);
    const int answer = box.exec();
    if (!yesNo)
        return MessageResult::Ok;
    // Closing a question by anything other than Yes counts as No.
    return answer == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
}

// An OK box: shown at once on the UI thread, posted to it from any other.
MessageResult showOk(const MessageRequest& request, QWidget* owner)
{
    if (onUiThread())
        return present(request, owner, true);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return MessageResult::Posted;
    // The owner may be destroyed before the queued call runs; the pointer then reads null and
    // present() falls back to the active window.
    QPointer<QWidget> guardedOwner(owner);
    PostToUi(app, [request, guardedOwner] { present(request, guardedOwner.data(), false); });
    return MessageResult::Posted;
}

} // namespace

MessageResult ShowMessage(const QString& text, QWidget* owner, const QString& caption)
{
    return showOk({captionOr(caption), text, MessageButtons::Ok, MessageIcon::Warning}, owner);
}

MessageResult ShowInformation(const QString& text, QWidget* owner, const QString& caption)
{
    return showOk({captionOr(caption), text, MessageButtons::Ok, MessageIcon::Information}, owner);
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    // After the swap the parameter holds the previous handler, ready to be returned.
    std::swap(g_handler, handler);
    return handler;
}

bool AskYesNo(const QString& text, const QString& caption, QWidget* owner)
{
    if (!onUiThread())
        return false;
    const MessageRequest request{captionOr(caption), text, MessageButtons::YesNo,
                                 MessageIcon::Question};
    return present(request, owner, true) == MessageResult::Yes;
}

void ShowWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up its argument list, hence the copy. "Disk %d"
    // with 12 measures 7, so the buffer gets 8 bytes with the terminator; a zero or negative
    // length leaves a single zero byte, an empty message.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    ShowMessage(QString::fromLocal8Bit(text.data()));
}

} // namespace dvr::ui
