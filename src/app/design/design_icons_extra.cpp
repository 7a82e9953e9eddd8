/*
 * Draws the icons of the settings, invoice list, account and form screens onto a painter, and acts
 * as a link in a chain: a kind with no case here is passed on to drawActionArtwork. Outlines are
 * gathered in one path and stroked with the caller's pen, while solid parts are painted directly
 * with the pen switched off. Unlike the action artwork, several glyphs leave the painter with a
 * changed pen or brush. The caller has to set both again, or save and restore around the call,
 * before drawing anything else.
 */
#include "app/design/design_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvik::design::detail {

// The artwork of the document actions, kept in a file of its own.
void drawActionArtwork(QPainter &p, DesignIcon kind);

namespace {

// An office block with a door and two rows of windows.
void addBuilding(QPainterPath &path)
{
    // The tall block and the lower wing are open at the bottom, because the ground line from x 2.5
    // to 21.5 closes both of them and the door.
    path.moveTo(4.5, 21);
    path.lineTo(4.5, 4);
    path.lineTo(14.5, 4);
    path.lineTo(14.5, 21);
    path.moveTo(14.5, 9.5);
    path.lineTo(19.5, 9.5);
    path.lineTo(19.5, 21);
    path.moveTo(2.5, 21);
    path.lineTo(21.5, 21);
    // The windows are dashes one unit long, shorter than the 1.8 stroke is wide, so they read as
    // small spots. They lie evenly about x 9.5, the middle of the block and of the door.
    for (double y : {8.0, 12.0}) {
        path.moveTo(7.5, y);
        path.lineTo(8.5, y);
        path.moveTo(10.5, y);
        path.lineTo(11.5, y);
    }
    path.moveTo(8.5, 21);
    path.lineTo(8.5, 16);
    path.lineTo(10.5, 16);
    path.lineTo(10.5, 21);
}

// A calendar page with its two rings and the line under the heading.
void addCalendarPage(QPainterPath &path)
{
    // The rings run from y 3 to 6.5 and so cross the page's top edge at 5. Marks added by the
    // callers belong between the heading line at 9.5 and the bottom at 20.5.
    path.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    path.moveTo(3.5, 9.5);
    path.lineTo(20.5, 9.5);
    path.moveTo(8, 3);
    path.lineTo(8, 6.5);
    path.moveTo(16, 3);
    path.lineTo(16, 6.5);
}

// Adds an arc in Qt's sense: 0 degrees is at the right, and a positive sweep runs
// counter-clockwise on screen. It starts a new subpath, so nothing connects it to the previous
// point by itself. A caller that wants a continuous line must choose the start angle so that the
// arc begins where its last line ended.
void addArc(QPainterPath &path, const QPointF &centre, double radius, double startDegrees, double sweepDegrees)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
}

} // namespace

// The same 24 x 24 grid and 1.8 unit stroke as the other artwork; the pen is set by the caller.
void drawExtraArtwork(QPainter &p, DesignIcon kind)
{
    // Cases that use the path must call drawPath themselves. Where a glyph also has solid dots,
    // its strokes come first, since the pen is gone once the dots are painted.
    QPainterPath path;
    switch (kind) {
    case DesignIcon::Business:
        addBuilding(path);
        p.drawPath(path);
        break;
    case DesignIcon::AddBusiness:
        addBuilding(path);
        // The plus is centred on (19.5, 5), in the free space above the wing, whose roof is at y
        // 9.5.
        path.moveTo(19.5, 2.5);
        path.lineTo(19.5, 7.5);
        path.moveTo(17, 5);
        path.lineTo(22, 5);
        p.drawPath(path);
        break;
    case DesignIcon::Palette: {
        path.moveTo(12, 3);
        path.cubicTo(6.5, 3, 3, 7, 3, 12);
        path.cubicTo(3, 17, 7, 21, 12, 21);
        path.cubicTo(13.5, 21, 14, 20, 13.2, 18.8);
        path.cubicTo(12.4, 17.5, 13.2, 16, 14.8, 16);
        path.lineTo(17, 16);
        path.cubicTo(19.5, 16, 21, 14.2, 21, 11.5);
        path.cubicTo(21, 6.8, 17, 3, 12, 3);
        p.drawPath(path);
        // Without this the stroke would add 0.9 to the radius of each paint blob. The outline is
        // already drawn, so losing the pen does no harm here.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QPointF &dot : {QPointF(7.5, 11), QPointF(9.5, 7), QPointF(14.5, 7), QPointF(17, 10.5)})
            p.drawEllipse(dot, 1.3, 1.3);
        break;
    }
    case DesignIcon::Help:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(9.3, 9.5);
        path.cubicTo(9.3, 7.8, 10.5, 6.8, 12, 6.8);
        path.cubicTo(13.6, 6.8, 14.8, 7.9, 14.8, 9.3);
        path.cubicTo(14.8, 11.5, 12, 11.6, 12, 13.8);
        p.drawPath(path);
        // The dot under the question mark is filled, so ring and curve have to be stroked before
        // the pen goes.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 17), 1.2, 1.2);
        break;
    case DesignIcon::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(12, 11);
        path.lineTo(12, 17);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(12, 7.6), 1.2, 1.2);
        break;
    case DesignIcon::Backup: {
        // As in the other cloud, the rectangle joins the centres of the side ellipses (x 6.5 and
        // 17.5) and shares their bottom at y 17, which gives a flat base. The union removes the
        // inner edges that stroking would otherwise show.
        QPainterPath a, b, c, d;
        a.addEllipse(QRectF(3, 10, 7, 7));
        b.addEllipse(QRectF(7, 5, 10, 10));
        c.addEllipse(QRectF(14, 9, 7, 8));
        d.addRect(QRectF(6.5, 12, 11, 5));
        p.drawPath(a.united(b).united(c).united(d).simplified());
        // The arrow rises from y 21, below the cloud, through its base to 12.5 inside it.
        path.moveTo(12, 21);
        path.lineTo(12, 12.5);
        path.moveTo(9.5, 15);
        path.lineTo(12, 12.5);
        path.lineTo(14.5, 15);
        p.drawPath(path);
        break;
    }
    case DesignIcon::Restore:
        // The arc begins at 150 degrees, about (5.1, 8), and runs clockwise for 300, leaving a gap
        // of 60 degrees at the left. The two barbs meet at that starting point, so the glyph reads
        // as turning counter-clockwise. A new radius or start angle needs new barb points.
        addArc(path, QPointF(12, 12), 8, 150, -300);
        path.moveTo(5.1, 8);
        path.lineTo(5.1, 3.8);
        path.moveTo(5.1, 8);
        path.lineTo(9.2, 8);
        p.drawPath(path);
        break;
    case DesignIcon::History:
        // The start at 170 degrees is about (3.6, 10.5), the corner of the barbs below. The clock
        // hands bend at the arc's centre.
        addArc(path, QPointF(12, 12), 8.5, 170, -320);
        path.moveTo(3.6, 10.5);
        path.lineTo(3.6, 6.5);
        path.moveTo(3.6, 10.5);
        path.lineTo(7.5, 10.5);
        path.moveTo(12, 7.5);
        path.lineTo(12, 12);
        path.lineTo(15, 14);
        p.drawPath(path);
        break;
    case DesignIcon::Tune:
        for (double y : {6.0, 12.0, 18.0}) {
            path.moveTo(3.5, y);
            path.lineTo(20.5, y);
        }
        p.drawPath(path);
        p.setBrush(Qt::white);
        // The knobs repeat the line heights 6, 12 and 18 from the loop above, so a line and its
        // knob have to move together.
        for (const QPointF &knob : {QPointF(15, 6), QPointF(8, 12), QPointF(13, 18)})
            p.drawEllipse(knob, 2.2, 2.2);
        break;
    case DesignIcon::CheckCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(7.8, 12.2);
        path.lineTo(10.8, 15.2);
        path.lineTo(16.5, 9);
        p.drawPath(path);
        break;
    case DesignIcon::Circle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        break;
    case DesignIcon::Logout:
        path.moveTo(13, 4);
        path.lineTo(5, 4);
        path.lineTo(5, 20);
        path.lineTo(13, 20);
        path.moveTo(10, 12);
        path.lineTo(20.5, 12);
        path.moveTo(16.5, 8);
        path.lineTo(20.5, 12);
        path.lineTo(16.5, 16);
        p.drawPath(path);
        break;
    case DesignIcon::Add:
        path.moveTo(12, 5);
        path.lineTo(12, 19);
        path.moveTo(5, 12);
        path.lineTo(19, 12);
        p.drawPath(path);
        break;
    case DesignIcon::Delete:
        path.moveTo(4, 6.5);
        path.lineTo(20, 6.5);
        path.moveTo(9.5, 6.5);
        path.lineTo(9.5, 3.5);
        path.lineTo(14.5, 3.5);
        path.lineTo(14.5, 6.5);
        path.moveTo(6, 6.5);
        path.lineTo(7, 20.5);
        path.lineTo(17, 20.5);
        path.lineTo(18, 6.5);
        path.moveTo(10, 10.5);
        path.lineTo(10, 16.5);
        path.moveTo(14, 10.5);
        path.lineTo(14, 16.5);
        p.drawPath(path);
        break;
    case DesignIcon::Star: {
        QPolygonF star;
        // Ten corners 36 degrees apart, beginning straight up because y grows downwards. Even
        // steps are the tips at radius 9.5 and odd ones the notches at 4.2: step 0 gives (12, 3)
        // and step 1 about (14.5, 9.1). drawPolygon joins the last corner to the first.
        for (int i = 0; i < 10; ++i) {
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double radius = i % 2 == 0 ? 9.5 : 4.2;
            star << QPointF(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        }
        p.drawPolygon(star);
        break;
    }
    case DesignIcon::MoreVertical:
        // With the pen off, the dots are exactly 2 units in radius.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (double y : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case DesignIcon::Hourglass:
        path.moveTo(6, 3);
        path.lineTo(18, 3);
        path.moveTo(6, 21);
        path.lineTo(18, 21);
        // The two sides mirror each other about x 12, with 7.5 against 16.5 and 11 against 13,
        // leaving a neck 2 units wide.
        path.moveTo(7.5, 3);
        path.cubicTo(7.5, 8, 11, 9.5, 11, 12);
        path.cubicTo(11, 14.5, 7.5, 16, 7.5, 21);
        path.moveTo(16.5, 3);
        path.cubicTo(16.5, 8, 13, 9.5, 13, 12);
        path.cubicTo(13, 14.5, 16.5, 16, 16.5, 21);
        p.drawPath(path);
        break;
    case DesignIcon::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The handle starts about 6.4 from the lens centre, just past the radius of 6 but within
        // the width of the rim's stroke, so the two join.
        path.moveTo(15, 15);
        path.lineTo(20.5, 20.5);
        p.drawPath(path);
        break;
    case DesignIcon::FilterOff:
        path.moveTo(3.5, 5);
        path.lineTo(20.5, 5);
        path.lineTo(14, 12.5);
        path.lineTo(14, 19);
        path.lineTo(10, 21);
        path.lineTo(10, 12.5);
        path.closeSubpath();
        path.moveTo(3, 3);
        path.lineTo(21, 21);
        p.drawPath(path);
        break;
    case DesignIcon::Receipt:
        path.moveTo(5, 3);
        path.lineTo(5, 21);
        path.lineTo(7.5, 19.5);
        path.lineTo(10, 21);
        path.lineTo(12, 19.5);
        path.lineTo(14, 21);
        path.lineTo(16.5, 19.5);
        path.lineTo(19, 21);
        path.lineTo(19, 3);
        // Closing draws the straight top edge. The zigzag of the torn bottom alternates between y
        // 21 and 19.5.
        path.closeSubpath();
        for (double y : {8.0, 12.0, 16.0}) {
            path.moveTo(8.5, y);
            path.lineTo(15.5, y);
        }
        p.drawPath(path);
        break;
    case DesignIcon::NoteAdd:
        path.moveTo(13.5, 3);
        path.lineTo(5, 3);
        path.lineTo(5, 21);
        path.lineTo(19, 21);
        path.lineTo(19, 8.5);
        // Closing draws the slanted edge from (19, 8.5) back to (13.5, 3). The next three calls
        // add the inner edges of the fold.
        path.closeSubpath();
        path.moveTo(13.5, 3);
        path.lineTo(13.5, 8.5);
        path.lineTo(19, 8.5);
        path.moveTo(12, 11.5);
        path.lineTo(12, 17.5);
        path.moveTo(9, 14.5);
        path.lineTo(15, 14.5);
        p.drawPath(path);
        break;
    case DesignIcon::ArrowDropDown:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case DesignIcon::Lock:
        path.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        path.moveTo(8, 10.5);
        path.lineTo(8, 7.5);
        path.cubicTo(8, 5, 9.8, 3.5, 12, 3.5);
        path.cubicTo(14.2, 3.5, 16, 5, 16, 7.5);
        path.lineTo(16, 10.5);
        path.moveTo(12, 14.5);
        path.lineTo(12, 16.5);
        p.drawPath(path);
        break;
    case DesignIcon::Pin:
        // A field with three hidden digits.
        path.addRoundedRect(QRectF(2.5, 7, 19, 10), 2.5, 2.5);
        p.drawPath(path);
        // The pen stays on here: at radius 0.9 a 1.8 stroke reaches the centre, so each dot comes
        // out solid without a brush, 1.8 in radius.
        for (double x : {7.5, 12.0, 16.5})
            p.drawEllipse(QPointF(x, 12), 0.9, 0.9);
        break;
    case DesignIcon::Visibility:
    case DesignIcon::VisibilityOff:
        path.moveTo(2.5, 12);
        path.cubicTo(5, 7.5, 8.5, 5.5, 12, 5.5);
        path.cubicTo(15.5, 5.5, 19, 7.5, 21.5, 12);
        path.cubicTo(19, 16.5, 15.5, 18.5, 12, 18.5);
        path.cubicTo(8.5, 18.5, 5, 16.5, 2.5, 12);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 12), 3, 3);
        // Both eye glyphs share the outline and pupil, so they line up when one replaces the
        // other. The slash is the single difference.
        if (kind == DesignIcon::VisibilityOff) {
            path.moveTo(4, 3.5);
            path.lineTo(20, 20.5);
        }
        p.drawPath(path);
        break;
    case DesignIcon::Calendar:
        addCalendarPage(path);
        // Six day marks, each a one-unit dash centred on its column.
        for (double y : {13.0, 16.5}) {
            for (double x : {8.0, 12.0, 16.0}) {
                path.moveTo(x - 0.5, y);
                path.lineTo(x + 0.5, y);
            }
        }
        p.drawPath(path);
        break;
    case DesignIcon::Event:
        addCalendarPage(path);
        path.addRect(QRectF(13, 13.5, 4, 4));
        p.drawPath(path);
        break;
    case DesignIcon::EventAvailable:
        addCalendarPage(path);
        path.moveTo(8.5, 15);
        path.lineTo(11, 17.5);
        path.lineTo(15.5, 12.5);
        p.drawPath(path);
        break;
    case DesignIcon::PersonAdd:
        p.drawEllipse(QPointF(10, 8), 3.6, 3.6);
        path.moveTo(3, 20.5);
        path.cubicTo(3, 16, 6.5, 14, 10, 14);
        path.cubicTo(13.5, 14, 17, 16, 17, 20.5);
        path.closeSubpath();
        path.moveTo(19.5, 6);
        path.lineTo(19.5, 12);
        path.moveTo(16.5, 9);
        path.lineTo(22.5, 9);
        p.drawPath(path);
        break;
    case DesignIcon::Save:
        path.moveTo(4, 4);
        path.lineTo(17, 4);
        path.lineTo(20, 7);
        path.lineTo(20, 20);
        path.lineTo(4, 20);
        path.closeSubpath();
        path.moveTo(8, 4);
        path.lineTo(8, 9);
        path.lineTo(15, 9);
        path.lineTo(15, 4);
        // The label ends at y 20, on the bottom edge of the body. The shutter above likewise
        // leaves its top open, since the body's edge at y 4 closes it.
        path.addRect(QRectF(7.5, 13, 9, 7));
        p.drawPath(path);
        break;
    case DesignIcon::PaperClip:
        // Three nested strokes that turn at both ends, as a bent wire does.
        path.moveTo(15.5, 7);
        path.lineTo(15.5, 16);
        // Each arc starts where the line before it ended, here (15.5, 16), and its -180 sweep runs
        // clockwise under the bend to (8.5, 16), where the next line goes on. The later bends work
        // the same way with radii 2.5 and 1.5, so changing a line's x means changing the matching
        // centre and radius too.
        addArc(path, QPointF(12, 16), 3.5, 0, -180);
        path.lineTo(8.5, 6);
        addArc(path, QPointF(11, 6), 2.5, 180, -180);
        path.lineTo(13.5, 15.5);
        addArc(path, QPointF(12, 15.5), 1.5, 0, -180);
        path.lineTo(10.5, 7);
        p.drawPath(path);
        break;
    case DesignIcon::Wallet:
        path.addRoundedRect(QRectF(3.5, 6.5, 17, 13), 2, 2);
        path.moveTo(5.5, 6.5);
        path.lineTo(16, 3.5);
        path.lineTo(17, 6.5);
        // The clasp's right edge, 14 + 6.5, falls on the body's right edge at 20.5, so the two
        // strokes coincide.
        path.addRoundedRect(QRectF(14, 11, 6.5, 4), 1.5, 1.5);
        p.drawPath(path);
        break;
    default:
        // Nothing has been drawn or changed on the painter at this point, so the action artwork
        // starts with the pen as the caller set it.
        drawActionArtwork(p, kind);
        break;
    }
}

} // namespace korvik::design::detail
