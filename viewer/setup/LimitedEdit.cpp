#include "viewer/setup/LimitedEdit.h"

#include <algorithm>

namespace dvr::setup {

LimitedEdit::LimitedEdit(int typingLimit, QWidget* parent)
    : QLineEdit(parent), m_typingLimit(typingLimit)
{
    setMaxLength(m_typingLimit);
    // After each edit the room is what the text holds now, at least the limit.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { fitLimit(text.size()); });
}

void LimitedEdit::ShowBytes(const std::string& bytes)
{
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Room first: the edit cuts a text to its maximum length.
    fitLimit(text.size());
    setText(text);
}

std::string LimitedEdit::Bytes() const
{
    return text().toLatin1().toStdString();
}

void LimitedEdit::fitLimit(qsizetype length)
{
    setMaxLength(static_cast<int>(std::max<qsizetype>(m_typingLimit, length)));
}

} // namespace dvr::setup
