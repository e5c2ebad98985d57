/*
 * Formats a warning and passes it to one process-wide handler, or to stderr when none is set. The
 * mutex guards only the exchange and the copying of g_handler.
 */
#include "media/ShowWarning.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace dvr {

namespace {

std::mutex g_handlerMutex;
WarningHandler g_handler;

} // namespace

WarningHandler setWarningHandler(WarningHandler handler)
{
    const std::lock_guard lock(g_handlerMutex);
    WarningHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

} // namespace dvr

void ShowWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list sizing;
    // The measuring pass uses up its va_list, so it gets a copy and args stays usable for the
    // second pass.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);

    // The copy is called after the lock is released, so a handler may itself call
    // setWarningHandler without deadlock.
    dvr::WarningHandler handler;
    {
        const std::lock_guard lock(dvr::g_handlerMutex);
        handler = dvr::g_handler;
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}
