#pragma once
// A text edit of the setup pages that shows a text the recorder reported
// whole, however long, while what the user types stays within a limit: the
// edit never grows beyond the limit, and a longer text can only be shortened
// (its own length is the most it can hold until then). Texts are bytes as the
// recorder keeps them, shown as Latin-1.
//
// UI thread only.

#include <QLineEdit>

#include <string>

namespace dvr::setup {

class LimitedEdit : public QLineEdit {
public:
    explicit LimitedEdit(int typingLimit, QWidget* parent = nullptr);

    // Shows `bytes` whole.
    void ShowBytes(const std::string& bytes);
    // The bytes shown now.
    std::string Bytes() const;

private:
    void fitLimit(qsizetype length);

    int m_typingLimit;
};

} // namespace dvr::setup
