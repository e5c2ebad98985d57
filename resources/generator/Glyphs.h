#pragma once
// Small vector symbols drawn on the button faces (arrows, transport symbols,
// tool symbols). Each is drawn into a square box in a given colour.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace dvr::skingen {

enum class Glyph {
    None,
    ArrowUp,
    ArrowUpRight,
    ArrowRight,
    ArrowDownRight,
    ArrowDown,
    ArrowDownLeft,
    ArrowLeft,
    ArrowUpLeft,
    Plus,
    Minus,
    Minimise,
    Close,
    Power,
    Connect,
    Disconnect,
    Gear,
    Sliders,
    Search,
    Pulse,
    Camera,
    Document,
    Folder,
    Film,
    Record,
    Microphone,
    Speaker,
    SpeakerMuted,
    Download,
    Save,
    Print,
    Play,
    Pause,
    Stop,
    FastBackward,
    StepBackward,
    StepForward,
    FastForward,
    Split1,
    Split4,
    Split6,
    Split8,
    Split10,
    Split16,
};

// Draws `glyph` centred in the square that fits into `box`.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, QColor colour);

} // namespace dvr::skingen
