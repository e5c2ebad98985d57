/*
 * Draws one chosen symbol as vector shapes in the largest centred square of a box. paintGlyph
 * moves and scales the painter so that the design grid spans that square, sets a default stroke
 * with no fill, and a switch then picks the drawing, with helpers for the longer or repeated
 * shapes. Pen and brush are shared state along the way: fillPolygon and gear leave the pen off and
 * the brush solid, while arrow and chainLink put back what they found. A case that strokes after
 * filling therefore sets its pen again, and the outer save and restore hide all of it from the
 * caller.
 */
#include "resources/generator/Glyphs.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dvr::skingen {
namespace {

// Every glyph is designed on a 24 x 24 grid.
constexpr qreal Grid = 24.0;

// Round caps reach half the pen width past each end point, so the glyph coordinates leave room for
// them: the bar of Plus, drawn from 5 to 19 with width 3, covers 3.5 to 20.5.
QPen strokePen(QColor colour, qreal width = 2.0)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Leaves the painter with no pen and a solid brush. Lines drawn after this call stay invisible
// until a new pen is set.
void fillPolygon(QPainter& p, QColor colour, std::initializer_list<QPointF> points)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// A solid arrow pointing up, turned by `degrees` clockwise about the centre.
void arrow(QPainter& p, QColor colour, qreal degrees)
{
    p.save();
    // The last transform applies first: a point moves so that the grid centre is the origin,
    // turns, and moves back. Since y grows downwards, a positive angle turns clockwise; 90 degrees
    // takes the tip from (12, 2.5) to (21.5, 12).
    p.translate(12, 12);
    p.rotate(degrees);
    p.translate(-12, -12);
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(21, 12.5);
    path.lineTo(15.5, 12.5);
    path.lineTo(15.5, 20.5);
    path.lineTo(8.5, 20.5);
    path.lineTo(8.5, 12.5);
    path.lineTo(3, 12.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
}

// Draws one link around its own centre, turned about that point. The saved state brings the
// caller's pen back afterwards, which Connect relies on for its middle line.
void chainLink(QPainter& p, QColor colour, qreal cx, qreal cy, qreal degrees)
{
    p.save();
    p.translate(cx, cy);
    p.rotate(degrees);
    p.setPen(strokePen(colour, 2.2));
    p.setBrush(Qt::NoBrush);
    // The corner radius is half the height of 6.4, so both ends become full half circles.
    p.drawRoundedRect(QRectF(-6.5, -3.2, 13, 6.4), 3.2, 3.2);
    p.restore();
}

void gear(QPainter& p, QColor colour)
{
    QPainterPath teeth;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        const qreal a = i * 2 * std::numbers::pi / count;
        QPainterPath tooth;
        // The tooth spans 5.5 to 10.5 units from the centre. It sinks 2 units into the ring of
        // radius 7.5, so no gap opens at its foot, and stands 3 units out of it.
        tooth.addRect(QRectF(-2.2, -10.5, 4.4, 5));
        QTransform t;
        // Rotation acts on the tooth first, while it still sits around the origin, and only then
        // does it move to the grid centre. Swapping the two calls would swing the tooth about the
        // wrong point.
        t.translate(12, 12);
        t.rotateRadians(a);
        teeth.addPath(t.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7.5, 7.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3.2, 3.2);
    // A real union is needed here. Merely adding the ring to the same path would leave the
    // overlaps with the teeth empty under the default odd-even fill. Subtracting the hole lets the
    // background show through.
    QPainterPath body = teeth.united(ring).subtracted(hole);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body);
}

void splitGrid(QPainter& p, QColor colour, const QList<QRectF>& cells)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Each cell loses 0.6 units per side, so neighbours stand 1.2 units apart. In a glyph 20
    // pixels wide that is a gap of one pixel.
    for (const QRectF& c : cells)
        p.drawRect(c.adjusted(0.6, 0.6, -0.6, -0.6));
}

// Cells come row by row from the top left, so the index is row * columns + column. Split6 and
// Split10 pick cells by that index and would break if the order changed.
QList<QRectF> uniformGrid(int columns, int rows)
{
    QList<QRectF> cells;
    const QRectF area(2, 4, 20, 16);
    const qreal w = area.width() / columns;
    const qreal h = area.height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.append(QRectF(area.x() + c * w, area.y() + r * h, w, h));
    return cells;
}

void speakerBody(QPainter& p, QColor colour)
{
    fillPolygon(p, colour, {{3, 9}, {7.5, 9}, {13, 4}, {13, 20}, {7.5, 15}, {3, 15}});
}

} // namespace

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, QColor colour)
{
    if (glyph == Glyph::None)
        return;
    // A box of 40 x 20 at the origin gives a side of 20, an offset of (10, 0) and a scale of 20 /
    // 24. Pen widths scale too, so a stroke of 2 units comes out about 1.7 pixels wide.
    const qreal side = std::min(box.width(), box.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / Grid, side / Grid);
    p.setBrush(Qt::NoBrush);
    // Connect draws its middle line with this pen, and Document relies on the empty brush above to
    // stay an outline.
    p.setPen(strokePen(colour));

    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::ArrowUp:
        arrow(p, colour, 0);
        break;
    case Glyph::ArrowUpRight:
        arrow(p, colour, 45);
        break;
    case Glyph::ArrowRight:
        arrow(p, colour, 90);
        break;
    case Glyph::ArrowDownRight:
        arrow(p, colour, 135);
        break;
    case Glyph::ArrowDown:
        arrow(p, colour, 180);
        break;
    case Glyph::ArrowDownLeft:
        arrow(p, colour, 225);
        break;
    case Glyph::ArrowLeft:
        arrow(p, colour, 270);
        break;
    case Glyph::ArrowUpLeft:
        arrow(p, colour, 315);
        break;
    case Glyph::Plus:
        p.setPen(strokePen(colour, 3));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case Glyph::Minus:
        p.setPen(strokePen(colour, 3));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::Minimise:
        p.setPen(strokePen(colour, 2.6));
        p.drawLine(QPointF(6, 17), QPointF(18, 17));
        break;
    case Glyph::Close:
        p.setPen(strokePen(colour, 2.6));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::Power:
        p.setPen(strokePen(colour, 2.4));
        // Arc angles are in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 120 and running 300 degrees ends at 60, which leaves a gap of 60 degrees at the top
        // for the vertical line.
        p.drawArc(QRectF(4, 4.5, 16, 16), 120 * 16, 300 * 16);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 11.5));
        break;
    case Glyph::Connect:
        // The links are 13 units long with centres about 9.9 apart, so they overlap by some 3
        // units along the diagonal.
        chainLink(p, colour, 8.5, 15.5, -45);
        chainLink(p, colour, 15.5, 8.5, -45);
        p.drawLine(QPointF(9.5, 14.5), QPointF(14.5, 9.5));
        break;
    case Glyph::Disconnect:
        // Here the centres lie about 14.1 units apart, more than a link's length, so the two
        // outlines no longer cross. The four short lines go on both sides of the break.
        chainLink(p, colour, 7, 17, -45);
        chainLink(p, colour, 17, 7, -45);
        p.setPen(strokePen(colour, 1.8));
        p.drawLine(QPointF(10.5, 9), QPointF(9, 6.5));
        p.drawLine(QPointF(13.5, 15), QPointF(15, 17.5));
        p.drawLine(QPointF(9, 11), QPointF(6, 10));
        p.drawLine(QPointF(15, 13), QPointF(18, 14));
        break;
    case Glyph::Gear:
        gear(p, colour);
        break;
    case Glyph::Sliders:
        p.setPen(strokePen(colour, 2));
        for (int i = 0; i < 3; ++i) {
            // The tracks stand at x = 6, 12 and 18. Each knob below is 5 wide and starts 2.5 to
            // the left of its track, so moving a track means moving its knob as well.
            const qreal x = 6 + 6 * i;
            p.drawLine(QPointF(x, 4), QPointF(x, 20));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(3.5, 13, 5, 4), 1, 1);
        p.drawRoundedRect(QRectF(9.5, 6, 5, 4), 1, 1);
        p.drawRoundedRect(QRectF(15.5, 11, 5, 4), 1, 1);
        break;
    case Glyph::Search:
        p.setPen(strokePen(colour, 2.4));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(strokePen(colour, 3.2));
        // The handle starts about 6.4 units from the lens centre, inside the ring's stroke of 4.8
        // to 7.2, so the two join without a gap.
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case Glyph::Pulse: {
        p.setPen(strokePen(colour, 2.2));
        QPolygonF line({{2, 13}, {7, 13}, {9.5, 7}, {12.5, 19}, {15, 10}, {16.5, 13}, {22, 13}});
        p.drawPolyline(line);
        break;
    }
    case Glyph::Camera: {
        QPainterPath body;
        body.addRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
        QPainterPath bump;
        bump.addRoundedRect(QRectF(8, 4, 8, 5), 1.5, 1.5);
        QPainterPath lens;
        lens.addEllipse(QPointF(12, 13.5), 4.3, 4.3);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The lens is cut out before painting, because painting over it could not bring back what
        // lies beneath. The dot drawn next is smaller than the hole and leaves a clear ring 2.1
        // units wide.
        p.drawPath(body.united(bump).subtracted(lens));
        p.drawEllipse(QPointF(12, 13.5), 2.2, 2.2);
        break;
    }
    case Glyph::Document:
        p.setPen(strokePen(colour, 1.8));
        p.drawPolygon(QPolygonF({{5, 3}, {14.5, 3}, {19, 7.5}, {19, 21}, {5, 21}}));
        p.drawLine(QPointF(8, 10), QPointF(16, 10));
        p.drawLine(QPointF(8, 13.5), QPointF(16, 13.5));
        p.drawLine(QPointF(8, 17), QPointF(13.5, 17));
        break;
    case Glyph::Folder:
        fillPolygon(p, colour, {{2.5, 6}, {9, 6}, {11, 8}, {21.5, 8}, {21.5, 19}, {2.5, 19}});
        break;
    case Glyph::Film:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        {
            QPainterPath strip;
            strip.addRoundedRect(QRectF(2, 4, 13, 16), 1.5, 1.5);
            QPainterPath holes;
            // Four holes on each edge, 3.6 units apart: the first starts at y = 5.5 and the last
            // ends at 18.3, inside the strip's bottom at 20.
            for (int i = 0; i < 4; ++i) {
                holes.addRect(QRectF(3.2, 5.5 + 3.6 * i, 1.8, 2));
                holes.addRect(QRectF(12, 5.5 + 3.6 * i, 1.8, 2));
            }
            holes.addRect(QRectF(6.3, 6, 4.4, 12));
            p.drawPath(strip.subtracted(holes));
        }
        fillPolygon(p, colour,
                    {{16, 9}, {19, 9}, {19, 6.5}, {23, 12}, {19, 17.5}, {19, 15}, {16, 15}});
        break;
    case Glyph::Record:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 12), 7, 7);
        break;
    case Glyph::Microphone:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 12), 3.5, 3.5);
        p.setPen(strokePen(colour, 2));
        p.setBrush(Qt::NoBrush);
        // Runs from nine o'clock through the bottom to three o'clock. Its lowest point is at y =
        // 18, exactly where the stem begins.
        p.drawArc(QRectF(5, 6, 14, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 18), QPointF(12, 21.5));
        p.drawLine(QPointF(8, 21.5), QPointF(16, 21.5));
        break;
    case Glyph::Speaker:
        speakerBody(p, colour);
        p.setPen(strokePen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        // Both waves run from -50 to +50 degrees, so they open around three o'clock. Their
        // rectangles are centred on y = 12, level with the speaker.
        p.drawArc(QRectF(9, 7, 8, 10), -50 * 16, 100 * 16);
        p.drawArc(QRectF(8, 3.5, 13, 17), -50 * 16, 100 * 16);
        break;
    case Glyph::SpeakerMuted:
        speakerBody(p, colour);
        p.setPen(strokePen(colour, 2.2));
        p.drawLine(QPointF(15.5, 9), QPointF(21.5, 15));
        p.drawLine(QPointF(21.5, 9), QPointF(15.5, 15));
        break;
    case Glyph::Download:
        fillPolygon(p, colour,
                    {{9.5, 3}, {14.5, 3}, {14.5, 10}, {19, 10}, {12, 17}, {5, 10}, {9.5, 10}});
        p.setPen(strokePen(colour, 2.2));
        p.drawPolyline(QPolygonF({{3.5, 16}, {3.5, 21}, {20.5, 21}, {20.5, 16}}));
        break;
    case Glyph::Save: {
        QPainterPath disk;
        disk.moveTo(3, 3);
        disk.lineTo(17.5, 3);
        disk.lineTo(21, 6.5);
        disk.lineTo(21, 21);
        disk.lineTo(3, 21);
        disk.closeSubpath();
        QPainterPath cut;
        // This notch starts on the disk's top edge and the next one ends on its bottom edge, so
        // both are open to the outside.
        cut.addRect(QRectF(7, 3, 9, 6));
        cut.addRoundedRect(QRectF(6, 12.5, 12, 8.5), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(disk.subtracted(cut));
        p.drawRect(QRectF(12.5, 4, 2, 4));
        break;
    }
    case Glyph::Print: {
        QPainterPath body;
        body.addRoundedRect(QRectF(2.5, 9, 19, 9), 2, 2);
        QPainterPath slot;
        // The slot runs past the body's bottom at 18, which opens it downwards. The sheet drawn
        // inside it is narrower by 1.2 units on each side, so a gap sets it off from the body.
        slot.addRect(QRectF(6, 14, 12, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(body.subtracted(slot));
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRect(QRectF(7.2, 15.5, 9.6, 6));
        break;
    }
    case Glyph::Play:
        fillPolygon(p, colour, {{7, 4}, {20, 12}, {7, 20}});
        break;
    case Glyph::Pause:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(6, 5, 4.5, 14));
        p.drawRect(QRectF(13.5, 5, 4.5, 14));
        break;
    case Glyph::Stop:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case Glyph::FastBackward:
        fillPolygon(p, colour, {{12, 6}, {12, 18}, {3, 12}});
        fillPolygon(p, colour, {{21, 6}, {21, 18}, {12, 12}});
        break;
    case Glyph::StepBackward:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(5, 6, 3, 12));
        fillPolygon(p, colour, {{19, 6}, {19, 18}, {9, 12}});
        break;
    case Glyph::StepForward:
        fillPolygon(p, colour, {{5, 6}, {5, 18}, {15, 12}});
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(16, 6, 3, 12));
        break;
    case Glyph::FastForward:
        fillPolygon(p, colour, {{3, 6}, {3, 18}, {12, 12}});
        fillPolygon(p, colour, {{12, 6}, {12, 18}, {21, 12}});
        break;
    case Glyph::Split1:
        splitGrid(p, colour, uniformGrid(1, 1));
        break;
    case Glyph::Split4:
        splitGrid(p, colour, uniformGrid(2, 2));
        break;
    case Glyph::Split6: {
        QList<QRectF> cells = uniformGrid(3, 3);
        // Uniting cells 0 and 4 gives their bounding rectangle, which also covers 1 and 3: one 2 x
        // 2 block. With the five cells left over at the right and bottom that makes six.
        QList<QRectF> six{cells[0].united(cells[4]), cells[2], cells[5],
                          cells[6],                  cells[7], cells[8]};
        splitGrid(p, colour, six);
        break;
    }
    case Glyph::Split8:
        splitGrid(p, colour, uniformGrid(3, 3));
        break;
    case Glyph::Split10: {
        QList<QRectF> cells = uniformGrid(4, 4);
        // Cells 0 to 5 and 2 to 7 span two 2 x 2 blocks that fill the upper two rows. The eight
        // single cells of the lower rows, 8 to 15, bring the count to ten.
        QList<QRectF> ten{cells[0].united(cells[5]), cells[2].united(cells[7])};
        for (int i = 8; i < 16; ++i)
            ten.append(cells[i]);
        splitGrid(p, colour, ten);
        break;
    }
    case Glyph::Split16:
        splitGrid(p, colour, uniformGrid(4, 4));
        break;
    }
    // Pairs with the save above, so a case has to leave by break; a return inside the switch would
    // hand the caller a moved and scaled painter.
    p.restore();
}

} // namespace dvr::skingen
