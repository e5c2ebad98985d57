/*
 * Queues a function on a QObject's event loop, refusing a null context or an empty function.
 */
#include "platform/ui/PostToUi.h"

#include <QMetaObject>
#include <QObject>

namespace dvr::ui {

bool PostToUi(QObject* context, std::function<void()> call)
{
    if (!context || !call)
        return false;
    return QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace dvr::ui
