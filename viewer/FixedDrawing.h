#pragma once
// One of the main window's fixed drawings (status text, clock, preset
// number): a black box with its text in white, centred both ways, in an
// antialiased "Arial" (or the sans-serif face that stands in for it) of a
// given pixel height. A label, so assistive tools read its text: the
// accessible name is the text shown, `what` it is the object name and the
// accessible description.

#include <QLabel>

class FixedDrawing : public QLabel {
    Q_OBJECT

public:
    // `what`: what the drawing shows ("Status"); `fontHeight`: the font's cell
    // height in pixels.
    FixedDrawing(const QString& what, int fontHeight, QWidget* parent = nullptr);
    ~FixedDrawing() override;

    // The face used for a cell height of `fontHeight` pixels.
    static QFont DrawingFont(int fontHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
