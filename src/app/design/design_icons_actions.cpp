/*
 * Draws the line art of the document-action, e-mail and editor icons straight onto a painter, in a
 * 24 x 24 coordinate space. Control arrives from the default branch of drawExtraArtwork with the
 * pen already set, and the switch picks one glyph. A glyph collects its strokes in a single path,
 * often through the small add... helpers that append shared shapes, and then strokes that path.
 * Solid dots cannot be part of the stroked path, so they go through fillDots, which puts the
 * painter's pen and brush back. The painter therefore leaves with the state it came with,
 * whichever glyph was drawn.
 */
#include "app/design/design_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvik::design::detail {

namespace {

// A sheet 14 wide and 19 high with its top right corner folded, as every document glyph has.
void addPage(QPainterPath &path, double left = 5, double top = 2.5, double right = 19, double bottom = 21.5)
{
    // The fold stays 5 units whatever the sheet's size, so width and height must both exceed 5 or
    // the outline crosses itself. With the defaults the corner is cut from (14, 2.5) to (19, 7.5).
    // The second subpath adds the two inner edges of the fold, which the closed outline does not
    // contain.
    const double fold = 5;
    path.moveTo(left, top);
    path.lineTo(right - fold, top);
    path.lineTo(right, top + fold);
    path.lineTo(right, bottom);
    path.lineTo(left, bottom);
    path.closeSubpath();
    path.moveTo(right - fold, top);
    path.lineTo(right - fold, top + fold);
    path.lineTo(right, top + fold);
}

// The same calendar page as the date buttons' (design_icons_extra.cpp).
void addCalendarPage(QPainterPath &path)
{
    // This copy is private to the file, as is the one in design_icons_extra.cpp, so a change to
    // the page has to be made in both or the calendar glyphs stop matching. The page body below
    // the heading line runs from y 9.5 to 20.5, which is the room callers have for a mark.
    path.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    path.moveTo(3.5, 9.5);
    path.lineTo(20.5, 9.5);
    path.moveTo(8, 3);
    path.lineTo(8, 6.5);
    path.moveTo(16, 3);
    path.lineTo(16, 6.5);
}

// A plus sign centred on `centre`, `half` long on each side.
void addPlus(QPainterPath &path, const QPointF &centre, double half)
{
    path.moveTo(centre.x(), centre.y() - half);
    path.lineTo(centre.x(), centre.y() + half);
    path.moveTo(centre.x() - half, centre.y());
    path.lineTo(centre.x() + half, centre.y());
}

// Two barbs behind `tip`, for a line that arrives travelling in `direction` (screen degrees,
// 0 pointing right, 90 pointing down).
void addArrowHead(QPainterPath &path, const QPointF &tip, double direction, double size = 4)
{
    // Turning the direction by 180 degrees makes the barbs point back along the line, and 40
    // degrees to either side opens them. For a tip at (12, 15), direction 90 and size 5 the angles
    // are 230 and 310, so the barbs end near (8.8, 11.2) and (15.2, 11.2). The path is left at the
    // end of a barb, so a caller that goes on drawing needs a moveTo first.
    for (double side : {-40.0, 40.0}) {
        const double angle = (direction + 180 + side) * M_PI / 180;
        path.moveTo(tip);
        path.lineTo(tip + QPointF(size * std::cos(angle), size * std::sin(angle)));
    }
}

// An arc around `centre` from `start` through `sweep` degrees (Qt's sense: counter-clockwise
// on screen), with an arrow head where it ends.
void addArrowArc(QPainterPath &path, const QPointF &centre, double radius, double start, double sweep)
{
    // arcTo takes the bounding box of the full circle rather than a centre and radius. arcMoveTo
    // begins a new subpath on the arc, without which arcTo would draw a line from wherever the
    // path last stood.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    const double end = (start + sweep) * M_PI / 180;
    // The sine is subtracted because Qt counts arc angles counter-clockwise while y grows
    // downwards on screen. The heading passed to addArrowHead uses the opposite, clockwise sense,
    // hence the negated angle there.
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // Moving counter-clockwise on screen the heading is the radius turned a quarter back.
    const double heading = -(start + sweep) + (sweep > 0 ? -90 : 90);
    addArrowHead(path, tip, heading, 3.6);
}

// The cloud the SEF glyphs share: the section's cloud, a little lower and wider.
QPainterPath cloudOutline(double top = 5)
{
    // The rectangle spans x 6.5 to 17.5, the centres of the two side ellipses, and shares their
    // bottom at top + 13, so the base comes out flat and runs smoothly into the round ends.
    // Uniting the four shapes matters because the result is stroked: drawn separately, their
    // overlapping edges would show inside the cloud. A top of 3 puts the base at y 16.
    QPainterPath a, b, c, d;
    a.addEllipse(QRectF(2.5, top + 5, 8, 8));
    b.addEllipse(QRectF(6.5, top, 11, 11));
    c.addEllipse(QRectF(13.5, top + 4.5, 8, 8.5));
    d.addRect(QRectF(6.5, top + 7, 11, 6));
    return a.united(b).united(c).united(d).simplified();
}

// A banknote with the round mark in its middle.
void addBanknote(QPainterPath &path, const QRectF &note)
{
    // The mark has a fixed radius of 2.2 and follows the note's centre, so notes of different
    // sizes keep the same mark.
    path.addRoundedRect(note, 1.5, 1.5);
    path.addEllipse(note.center(), 2.2, 2.2);
}

// Fills round dots in black without an outline, so `radius` is the full visible size and the
// stroke width adds nothing to it. The save and restore pair keeps the cleared pen and the black
// brush from reaching whatever is drawn next.
void fillDots(QPainter &p, std::initializer_list<QPointF> dots, double radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QPointF &dot : dots)
        p.drawEllipse(dot, radius, radius);
    p.restore();
}

} // namespace

// The same 24 x 24 grid and 1.8 unit stroke as the other artwork; the pen is set by the caller.
void drawActionArtwork(QPainter &p, DesignIcon kind)
{
    // The path starts empty on each call and shows nothing until a case passes it to drawPath.
    // drawPath also fills with the painter's current brush, which is not cleared here, so the
    // glyphs stay pure outlines only when the caller hands over a painter without a brush.
    QPainterPath path;
    switch (kind) {
    case DesignIcon::EditNote:
        // Lines of text still being written: the pencil finishes the last one.
        path.moveTo(3.5, 5.5);
        path.lineTo(16, 5.5);
        path.moveTo(3.5, 10);
        path.lineTo(16, 10);
        path.moveTo(3.5, 14.5);
        // This line stops at x 9 instead of 16 to leave room for the pencil, whose point is at
        // (11.5, 21).
        path.lineTo(9, 14.5);
        path.moveTo(11.5, 21);
        path.lineTo(12, 18);
        path.lineTo(18.5, 11.5);
        path.lineTo(21, 14);
        path.lineTo(14.5, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case DesignIcon::EventAdd:
        addCalendarPage(path);
        // The centre y of 15 is halfway between the heading line at 9.5 and the bottom edge at
        // 20.5.
        addPlus(path, QPointF(12, 15), 3);
        p.drawPath(path);
        break;
    case DesignIcon::EventEdit:
        addCalendarPage(path);
        path.moveTo(8, 18.5);
        path.lineTo(8.5, 16);
        path.lineTo(13.5, 11);
        path.lineTo(15.5, 13);
        path.lineTo(10.5, 18);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case DesignIcon::DocumentSearch:
        // A page looked at through a lens.
        path.moveTo(11, 21);
        // The page outline is left open from (11, 21) round to (17, 10), because the lens sits in
        // that corner and a closed outline would run through it.
        path.lineTo(5, 21);
        path.lineTo(5, 3);
        path.lineTo(12, 3);
        path.lineTo(17, 8);
        path.lineTo(17, 10);
        path.moveTo(12, 3);
        path.lineTo(12, 8);
        path.lineTo(17, 8);
        path.addEllipse(QPointF(15.5, 15.5), 3.5, 3.5);
        // (18, 18) lies about 3.5 from the lens centre, which is its radius, so the handle starts
        // on the rim.
        path.moveTo(18, 18);
        path.lineTo(21, 21);
        p.drawPath(path);
        break;
    case DesignIcon::Repeat:
        // The two hooks are the same shape turned half a circle about (12, 12): (4, 7.5) answers
        // to (20, 16.5). Moving a point in one means moving its partner in the other.
        path.moveTo(4, 11.5);
        path.lineTo(4, 7.5);
        path.lineTo(19.5, 7.5);
        addArrowHead(path, QPointF(19.5, 7.5), 0, 3.5);
        path.moveTo(20, 12.5);
        path.lineTo(20, 16.5);
        path.lineTo(4.5, 16.5);
        addArrowHead(path, QPointF(4.5, 16.5), 180, 3.5);
        p.drawPath(path);
        break;
    case DesignIcon::Download:
        path.moveTo(12, 3.5);
        path.lineTo(12, 15);
        addArrowHead(path, QPointF(12, 15), 90, 5);
        path.moveTo(4, 15.5);
        path.lineTo(4, 20);
        path.lineTo(20, 20);
        path.lineTo(20, 15.5);
        p.drawPath(path);
        break;
    case DesignIcon::Print:
        // The paper tray on top, the body, and the printed sheet coming out below.
        path.moveTo(7, 8.5);
        path.lineTo(7, 3.5);
        path.lineTo(17, 3.5);
        path.lineTo(17, 8.5);
        // The body is an open line that stops at x 7 and x 17 along the bottom. The gap is where
        // the sheet comes out, so no edge of the body is drawn across it.
        path.moveTo(7, 17);
        path.lineTo(3.5, 17);
        path.lineTo(3.5, 10.5);
        path.quadTo(3.5, 8.5, 5.5, 8.5);
        path.lineTo(18.5, 8.5);
        path.quadTo(20.5, 8.5, 20.5, 10.5);
        path.lineTo(20.5, 17);
        path.lineTo(17, 17);
        path.moveTo(7, 13.5);
        path.lineTo(17, 13.5);
        path.lineTo(17, 20.5);
        path.lineTo(7, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        fillDots(p, {QPointF(17.3, 11.2)}, 1);
        break;
    case DesignIcon::Share:
        path.addEllipse(QPointF(17.5, 5.5), 2.6, 2.6);
        path.addEllipse(QPointF(6.5, 12), 2.6, 2.6);
        path.addEllipse(QPointF(17.5, 18.5), 2.6, 2.6);
        // The connecting lines end about 2.6 from the circle centres, which is the circles'
        // radius, so they touch the rims without entering them.
        path.moveTo(8.8, 10.7);
        path.lineTo(15.2, 6.8);
        path.moveTo(8.8, 13.3);
        path.lineTo(15.2, 17.2);
        p.drawPath(path);
        break;
    case DesignIcon::Mail:
        path.addRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        path.moveTo(3.8, 7);
        path.lineTo(12, 13);
        path.lineTo(20.2, 7);
        p.drawPath(path);
        break;
    case DesignIcon::Send:
        // A paper plane flying to the top right.
        path.moveTo(21, 3);
        path.lineTo(3, 10.5);
        path.lineTo(10.5, 13.5);
        path.lineTo(13.5, 21);
        path.closeSubpath();
        // The crease runs from the nose to the notch along the glyph's axis of symmetry, where x +
        // y is 24, and cannot be part of the closed outline.
        path.moveTo(21, 3);
        path.lineTo(10.5, 13.5);
        p.drawPath(path);
        break;
    case DesignIcon::Sync:
        // The first arc ends at 160 degrees, near (4.9, 9.4), with a heading of -250, the same as
        // 110: down and slightly left. The second starts 180 degrees later and is its half-turn
        // copy, leaving gaps of 40 degrees between the arcs for the heads.
        addArrowArc(path, QPointF(12, 12), 7.5, 20, 140);
        addArrowArc(path, QPointF(12, 12), 7.5, 200, 140);
        p.drawPath(path);
        break;
    case DesignIcon::CloudHelp:
        // The cloud is stroked on its own first, and `path` then carries only the question mark's
        // curve. Its dot is filled separately below.
        p.drawPath(cloudOutline(4.5));
        path.moveTo(10.3, 9.6);
        path.cubicTo(10.3, 8.5, 11.1, 7.8, 12, 7.8);
        path.cubicTo(13, 7.8, 13.7, 8.5, 13.7, 9.4);
        path.cubicTo(13.7, 10.7, 12, 10.9, 12, 12.3);
        p.drawPath(path);
        fillDots(p, {QPointF(12, 14.9)}, 1);
        break;
    case DesignIcon::CloudDownload:
        p.drawPath(cloudOutline(3));
        path.moveTo(12, 10);
        // With the cloud's base at y 16, the shaft starts inside the cloud and passes out through
        // the base.
        path.lineTo(12, 21);
        addArrowHead(path, QPointF(12, 21), 90, 3.5);
        p.drawPath(path);
        break;
    case DesignIcon::CodeDocument:
        // A page of markup: angle brackets around a slash.
        addPage(path);
        path.moveTo(9.8, 11.8);
        path.lineTo(7.6, 14.5);
        path.lineTo(9.8, 17.2);
        path.moveTo(14.2, 11.8);
        path.lineTo(16.4, 14.5);
        path.lineTo(14.2, 17.2);
        path.moveTo(12.7, 11.5);
        path.lineTo(11.3, 17.5);
        p.drawPath(path);
        break;
    case DesignIcon::Payments:
        // A banknote in front of another.
        path.moveTo(6.5, 8);
        path.lineTo(6.5, 5);
        path.lineTo(21, 5);
        path.lineTo(21, 15);
        path.lineTo(18, 15);
        // The rear note above is drawn only where it shows, from the front note's top edge at y 8
        // to its right edge at x 18. Nothing is filled, so the front note cannot hide lines behind
        // it.
        addBanknote(path, QRectF(3, 8, 15, 10.5));
        p.drawPath(path);
        break;
    case DesignIcon::PaymentAdd:
        addBanknote(path, QRectF(2.5, 9.5, 14.5, 10));
        addPlus(path, QPointF(19.5, 5), 3);
        p.drawPath(path);
        break;
    case DesignIcon::DocumentCancel:
        addPage(path);
        path.moveTo(9.5, 11.5);
        path.lineTo(14.5, 16.5);
        path.moveTo(14.5, 11.5);
        path.lineTo(9.5, 16.5);
        p.drawPath(path);
        break;
    case DesignIcon::Undo:
        // An arrow that turns round and goes back to the left.
        path.moveTo(4.5, 9);
        path.lineTo(14.5, 9);
        path.cubicTo(17.8, 9, 20, 11.5, 20, 14.5);
        path.cubicTo(20, 17.5, 17.8, 20, 14.5, 20);
        path.lineTo(9, 20);
        // The line was drawn starting from the tip, so the head belongs at the path's first point
        // and faces 180 degrees, against the drawing order.
        addArrowHead(path, QPointF(4.5, 9), 180, 5);
        p.drawPath(path);
        break;
    case DesignIcon::Block:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // The ends lie about 9 from the centre, so the bar reaches the ring on both sides.
        path.moveTo(5.6, 5.6);
        path.lineTo(18.4, 18.4);
        p.drawPath(path);
        break;
    case DesignIcon::DocumentConvert:
        // A small draft page and the arrow to the full document it becomes.
        path.addRoundedRect(QRectF(2.5, 3, 7.5, 9.5), 1, 1);
        addPage(path, 12, 8, 21.5, 21.5);
        // The arrow leaves from below the middle of the draft (x 6.25). The curve's control point
        // shares the end's y of 19, so it arrives level and the head can use direction 0.
        path.moveTo(6.25, 15);
        path.quadTo(6.25, 19, 10, 19);
        addArrowHead(path, QPointF(10, 19), 0, 3);
        p.drawPath(path);
        break;
    case DesignIcon::BoxAdd:
        path.addRoundedRect(QRectF(2.5, 7.5, 15, 4), 1, 1);
        path.moveTo(4, 11.5);
        path.lineTo(4, 21);
        path.lineTo(16, 21);
        path.lineTo(16, 11.5);
        path.moveTo(8, 15);
        path.lineTo(12, 15);
        addPlus(path, QPointF(19.5, 4.5), 3);
        p.drawPath(path);
        break;
    case DesignIcon::Globe: {
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.addEllipse(QPointF(12, 12), 4, 9);
        path.moveTo(3, 12);
        path.lineTo(21, 12);
        // Half the length of a chord 4.5 above or below the centre of a circle of radius 9, about
        // 7.79, so both parallels end on the outline. The 4.5 is the distance from 12 to 7.5 and
        // to 16.5 and must change with those values. The case needs its braces because later
        // labels may not jump over this initialisation.
        const double half = std::sqrt(81 - 4.5 * 4.5);
        for (double y : {7.5, 16.5}) {
            path.moveTo(12 - half, y);
            path.lineTo(12 + half, y);
        }
        p.drawPath(path);
        break;
    }
    case DesignIcon::Folder:
        path.moveTo(3, 19);
        path.lineTo(3, 6);
        path.quadTo(3, 4.5, 4.5, 4.5);
        path.lineTo(9, 4.5);
        path.lineTo(11, 6.8);
        path.lineTo(19.5, 6.8);
        path.quadTo(21, 6.8, 21, 8.3);
        path.lineTo(21, 17.5);
        path.quadTo(21, 19, 19.5, 19);
        path.closeSubpath();
        path.moveTo(3, 9.8);
        path.lineTo(21, 9.8);
        p.drawPath(path);
        break;
    case DesignIcon::ContentCopy:
        // The rear sheet is an open line that starts on the front sheet's top edge (y 7) and ends
        // on its right edge (x 16), so the covered part is never drawn.
        path.moveTo(8, 7);
        path.lineTo(8, 4.5);
        path.quadTo(8, 3, 9.5, 3);
        path.lineTo(18.5, 3);
        path.quadTo(20, 3, 20, 4.5);
        path.lineTo(20, 15);
        path.quadTo(20, 16.5, 18.5, 16.5);
        path.lineTo(16, 16.5);
        path.addRoundedRect(QRectF(4, 7, 12, 14), 1.5, 1.5);
        p.drawPath(path);
        break;
    case DesignIcon::Link: {
        // Two open links of a chain joined by a bar.
        path.moveTo(10.5, 7.5);
        path.lineTo(7, 7.5);
        // The arc's box is centred on (7, 12), so 90 degrees is (7, 7.5), exactly where the line
        // ended. A different start would make arcTo add a joining line. Sweeping +180 goes round
        // the left side to (7, 16.5); the other link uses -180 to go round the right.
        path.arcTo(QRectF(2.5, 7.5, 9, 9), 90, 180);
        path.lineTo(10.5, 16.5);
        path.moveTo(13.5, 7.5);
        path.lineTo(17, 7.5);
        path.arcTo(QRectF(12.5, 7.5, 9, 9), 90, -180);
        path.lineTo(13.5, 16.5);
        path.moveTo(8.5, 12);
        path.lineTo(15.5, 12);
        p.drawPath(path);
        break;
    }
    case DesignIcon::Calculator:
        path.addRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
        path.addRect(QRectF(8, 5.5, 8, 3.5));
        p.drawPath(path);
        fillDots(p,
                 {QPointF(8.7, 12.5), QPointF(12, 12.5), QPointF(15.3, 12.5), QPointF(8.7, 15.5), QPointF(12, 15.5),
                  QPointF(15.3, 15.5), QPointF(8.7, 18.5), QPointF(12, 18.5), QPointF(15.3, 18.5)},
                 1);
        break;
    case DesignIcon::CurrencyExchange:
        // One currency going out, the other coming in.
        path.moveTo(4, 8);
        path.lineTo(19.5, 8);
        addArrowHead(path, QPointF(19.5, 8), 0, 4);
        path.moveTo(20, 16);
        path.lineTo(4.5, 16);
        addArrowHead(path, QPointF(4.5, 16), 180, 4);
        p.drawPath(path);
        break;
    case DesignIcon::OpenInNew:
        path.moveTo(10.5, 4.5);
        path.lineTo(4.5, 4.5);
        path.lineTo(4.5, 19.5);
        path.lineTo(19.5, 19.5);
        path.lineTo(19.5, 13.5);
        path.moveTo(12, 12);
        path.lineTo(19.5, 4.5);
        // The barbs run level and upright here, 5.5 units each, and fill the corner that the frame
        // leaves open, so this head is written out instead of using addArrowHead.
        path.moveTo(14, 4.5);
        path.lineTo(19.5, 4.5);
        path.lineTo(19.5, 10);
        p.drawPath(path);
        break;
    case DesignIcon::Upload:
        path.moveTo(12, 15);
        path.lineTo(12, 3.5);
        // Screen degrees put 90 downwards, so -90 points the head up. The tray below repeats
        // Download's points, which keeps the two glyphs a pair.
        addArrowHead(path, QPointF(12, 3.5), -90, 5);
        path.moveTo(4, 15.5);
        path.lineTo(4, 20);
        path.lineTo(20, 20);
        path.lineTo(20, 15.5);
        p.drawPath(path);
        break;
    // A kind that has no case here leaves the painter untouched, so its icon stays blank without
    // any error.
    default:
        break;
    }
}

} // namespace korvik::design::detail
