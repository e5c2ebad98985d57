/*
 * Keeps the latest log text, decides when it brings up the view, and converts line ends for
 * display.
 */
#include "viewer/core/LogViewState.h"

namespace dvr {

bool LogViewState::OnLogText(std::string text, bool searching)
{
    m_text = std::move(text);
    // The text is already stored here, so false means only that nothing new is to be shown.
    if (m_shown || searching)
        return false;
    m_shown = true;
    return true;
}

std::string logViewText(std::string_view recorderText)
{
    std::string out;
    out.reserve(recorderText.size());
    for (std::size_t i = 0; i < recorderText.size(); ++i) {
        const char c = recorderText[i];
        if (c != '\r') {
            out += c;
            continue;
        }
        out += '\n';
        // Skips the LF of a pair, so "a\r\nb" gives "a\nb"; the bound covers a CR as last
        // character.
        if (i + 1 < recorderText.size() && recorderText[i + 1] == '\n')
            ++i;
    }
    return out;
}

} // namespace dvr
