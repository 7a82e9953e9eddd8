/*
 * Draws icons as vector artwork and recolours them. designIcon wraps a kind in an icon engine that
 * scales the artwork to the requested rectangle. tintedPixmap renders a QIcon at device resolution
 * and replaces its colours with one colour while keeping its alpha; paintTintedIcon draws that
 * result directly, and tintedIcon packs it into a new QIcon. setTintedButtonIcon gives a button a
 * child object that repeats the tinting on palette changes. designIconValues finds the end of the
 * enum through designIconName, so the two must stay in step.
 */
#include "app/design/design_icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace korvik::design {

namespace detail {
// The artwork of the later icons, kept in a file of its own.
void drawExtraArtwork(QPainter &p, DesignIcon kind);
} // namespace detail

namespace {

// All artwork is drawn on a 24 x 24 grid with a 1.8 unit stroke, like common outline sets.
void drawArtwork(QPainter &p, DesignIcon kind)
{
    // Black is just a carrier for the alpha channel: tintedPixmap later replaces the colour and
    // keeps the coverage. Used untinted, an icon shows black.
    QPen pen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (kind) {
    // Each moveTo starts a new subpath, so roof, walls and door are separate strokes of a single
    // drawPath call.
    case DesignIcon::House:
        path.moveTo(3, 11);
        path.lineTo(12, 3.5);
        path.lineTo(21, 11);
        path.moveTo(5.5, 9.5);
        path.lineTo(5.5, 20.5);
        path.lineTo(18.5, 20.5);
        path.lineTo(18.5, 9.5);
        path.moveTo(10, 20.5);
        path.lineTo(10, 14.5);
        path.lineTo(14, 14.5);
        path.lineTo(14, 20.5);
        p.drawPath(path);
        break;
    case DesignIcon::Document:
        path.moveTo(6, 2.5);
        path.lineTo(14, 2.5);
        path.lineTo(19.5, 8);
        path.lineTo(19.5, 21.5);
        path.lineTo(6, 21.5);
        path.closeSubpath();
        path.moveTo(14, 2.5);
        path.lineTo(14, 8);
        path.lineTo(19.5, 8);
        path.moveTo(9, 13);
        path.lineTo(16.5, 13);
        path.moveTo(9, 17);
        path.lineTo(16.5, 17);
        p.drawPath(path);
        break;
    case DesignIcon::People:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        p.drawEllipse(QPointF(16.5, 8.8), 2.6, 2.6);
        path.moveTo(2.5, 19.5);
        path.cubicTo(2.5, 15.5, 5.5, 13.5, 9, 13.5);
        path.cubicTo(12.5, 13.5, 15.5, 15.5, 15.5, 19.5);
        path.closeSubpath();
        // The second figure's outline is left open on the side facing the first, so it looks
        // partly hidden behind it.
        path.moveTo(15.5, 14);
        path.cubicTo(18.5, 13.8, 21.5, 15.5, 21.5, 19.5);
        path.lineTo(17.5, 19.5);
        p.drawPath(path);
        break;
    case DesignIcon::BankBuilding:
        path.moveTo(3, 9);
        path.lineTo(12, 3.5);
        path.lineTo(21, 9);
        path.closeSubpath();
        for (double x : {6.0, 10.0, 14.0, 18.0}) {
            path.moveTo(x, 11.5);
            path.lineTo(x, 17.5);
        }
        path.moveTo(3, 20.5);
        path.lineTo(21, 20.5);
        p.drawPath(path);
        break;
    case DesignIcon::BarChart:
        // Filled shapes swap the pen for a brush; with the pen left on, each bar would grow by
        // half a stroke on every side. All three bars stand on y = 20: 10 + 10, 4 + 16 and 13 + 7.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(4.5, 10, 3.5, 10));
        p.drawRect(QRectF(10.25, 4, 3.5, 16));
        p.drawRect(QRectF(16, 13, 3.5, 7));
        break;
    case DesignIcon::StorageBox:
        p.drawRoundedRect(QRectF(3, 4, 18, 4.5), 1, 1);
        path.moveTo(4.5, 8.5);
        path.lineTo(4.5, 20);
        path.lineTo(19.5, 20);
        path.lineTo(19.5, 8.5);
        path.moveTo(10, 12.5);
        path.lineTo(14, 12.5);
        p.drawPath(path);
        break;
    case DesignIcon::Cloud: {
        QPainterPath a, b, c, d;
        a.addEllipse(QRectF(3, 11, 8, 8));
        b.addEllipse(QRectF(7.5, 5.5, 10, 10));
        c.addEllipse(QRectF(13, 10, 8, 9));
        d.addRect(QRectF(7, 13, 10, 6));
        // Uniting three ellipses and a rectangle first leaves one outer contour to stroke; drawn
        // separately, their overlapping edges would show inside the cloud.
        p.drawPath(a.united(b).united(c).united(d).simplified());
        break;
    }
    case DesignIcon::MoreHorizontal:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The centres are 6.5 apart around x = 12, which keeps the row of dots centred on the
        // grid.
        for (double x : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(x, 12), 2, 2);
        break;
    case DesignIcon::Pencil:
        path.moveTo(4, 20);
        path.lineTo(5, 15.5);
        path.lineTo(15.5, 5);
        path.lineTo(19, 8.5);
        path.lineTo(8.5, 19);
        path.closeSubpath();
        path.moveTo(13, 7.5);
        path.lineTo(16.5, 11);
        p.drawPath(path);
        break;
    case DesignIcon::Close:
        path.moveTo(6, 6);
        path.lineTo(18, 18);
        path.moveTo(18, 6);
        path.lineTo(6, 18);
        p.drawPath(path);
        break;
    case DesignIcon::ChevronRight:
        path.moveTo(9, 5.5);
        path.lineTo(15.5, 12);
        path.lineTo(9, 18.5);
        p.drawPath(path);
        break;
    case DesignIcon::ArrowBack:
        path.moveTo(20, 12);
        path.lineTo(4.5, 12);
        path.moveTo(11, 5.5);
        path.lineTo(4.5, 12);
        path.lineTo(11, 18.5);
        p.drawPath(path);
        break;
    case DesignIcon::Heart:
        // The curves mirror each other about x = 12 (2.5 against 21.5, 7.5 against 16.5) and
        // return to the starting point, so no closeSubpath is needed. Move a point on one side and
        // its partner must move too.
        path.moveTo(12, 20);
        path.cubicTo(5, 15, 2.5, 12, 2.5, 8.5);
        path.cubicTo(2.5, 5.5, 4.8, 3.5, 7.5, 3.5);
        path.cubicTo(9.5, 3.5, 11, 4.7, 12, 6.2);
        path.cubicTo(13, 4.7, 14.5, 3.5, 16.5, 3.5);
        path.cubicTo(19.2, 3.5, 21.5, 5.5, 21.5, 8.5);
        path.cubicTo(21.5, 12, 19, 15, 12, 20);
        p.drawPath(path);
        break;
    case DesignIcon::Shield:
        path.moveTo(12, 2.5);
        path.lineTo(19.5, 5.5);
        path.lineTo(19.5, 11);
        path.cubicTo(19.5, 16, 16.2, 19.6, 12, 21.5);
        path.cubicTo(7.8, 19.6, 4.5, 16, 4.5, 11);
        path.lineTo(4.5, 5.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case DesignIcon::Person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        path.moveTo(4.5, 20.5);
        path.cubicTo(4.5, 16, 8, 14, 12, 14);
        path.cubicTo(16, 14, 19.5, 16, 19.5, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    case DesignIcon::Settings: {
        p.drawEllipse(QPointF(12, 12), 3, 3);
        QPolygonF gear;
        for (int i = 0; i < 32; ++i) {
            const double angle = i * M_PI / 16.0;
            // Points are 11.25 degrees apart and change radius in pairs: i = 0 and 1 lie at 9.2, 2
            // and 3 at 7.0, 4 and 5 at 9.2 again. 32 points therefore make eight flat-topped
            // teeth.
            const double radius = (i / 2) % 2 == 0 ? 9.2 : 7.0;
            gear << QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
        }
        p.drawPolygon(gear);
        break;
    }
    case DesignIcon::Bell:
        path.moveTo(6, 17);
        path.lineTo(6, 11);
        path.cubicTo(6, 7.5, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 18, 7.5, 18, 11);
        path.lineTo(18, 17);
        path.lineTo(19.5, 18.5);
        path.lineTo(4.5, 18.5);
        path.closeSubpath();
        path.moveTo(10, 21);
        path.lineTo(14, 21);
        path.moveTo(12, 3);
        path.lineTo(12, 5);
        p.drawPath(path);
        break;
    default:
        // Kinds without a case here go to the other artwork function, which starts with the pen
        // and brush set at the top.
        detail::drawExtraArtwork(p, kind);
        break;
    }
}

// Keeps no bitmap: the artwork is drawn afresh for each request, so it stays sharp at any size.
// Mode and state are ignored, so a disabled or selected icon gets the same drawing.
class DesignIconEngine final : public QIconEngine
{
public:
    explicit DesignIconEngine(DesignIcon kind) : m_kind(kind) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The painter belongs to the caller, and drawArtwork changes its pen and brush, so the
        // state is saved here and restored below.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // A 48 x 48 rectangle gives a factor of 2, which also widens the 1.8 stroke to 3.6.
        // Translating first keeps the offset in the caller's units; a rectangle that is not square
        // stretches the artwork.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        drawArtwork(*painter, m_kind);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pix(size);
        // A new QPixmap has undefined contents. Clearing it to transparent leaves alpha just where
        // the artwork is, which the tinting depends on.
        pix.fill(Qt::transparent);
        QPainter painter(&pix);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pix;
    }

    // QIcon clones its engine when a shared icon is about to be modified; the kind is all the
    // state there is to copy.
    QIconEngine *clone() const override { return new DesignIconEngine(m_kind); }

private:
    DesignIcon m_kind;
};

// Takes a size in logical units and returns a pixmap in device pixels that carries its ratio: 24 x
// 24 at 1.5 is rendered as 36 x 36.
QPixmap tintedPixmap(const QIcon &icon, const QSize &logicalSize, const QColor &color, qreal dpr)
{
    // At least one pixel per side, so a tiny size cannot round down to an empty pixmap.
    const QSize device(qMax(1, qRound(logicalSize.width() * dpr)), qMax(1, qRound(logicalSize.height() * dpr)));
    QPixmap pix = icon.pixmap(device);
    // A painter cannot be opened on a null pixmap, so callers get it back unchanged.
    if (pix.isNull())
        return pix;
    // QIcon may return another size than requested. Scaling keeps the proportions, so a 100 x 50
    // source in a 36 x 36 request becomes 36 x 18, not a padded square.
    if (pix.size() != device)
        pix = pix.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter tint(&pix);
    // SourceIn multiplies the fill colour by the alpha already present: empty pixels stay empty,
    // full ones take the colour, and an edge pixel with half coverage gets half the colour's
    // alpha. This keeps the antialiasing.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(pix.rect(), color);
    // The painter has to let go of the pixmap before it is changed further and returned.
    tint.end();
    // With the ratio set, 36 device pixels at 1.5 are drawn 24 units wide.
    pix.setDevicePixelRatio(dpr);
    return pix;
}

// Retints its button's icon at every palette change of the button.
class ButtonIconTint final : public QObject
{
public:
    // The button is the parent and so deletes this object with itself, which keeps m_button valid.
    // The first apply() is needed because no palette change may ever come. The ink is called
    // without a check and must not be empty.
    ButtonIconTint(QAbstractButton *button, QIcon icon, DesignInk ink, int size)
        : QObject(button), m_button(button), m_icon(std::move(icon)), m_ink(std::move(ink)), m_size(size)
    {
        button->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && event->type() == QEvent::PaletteChange)
            apply();
        // Returning false lets the button handle its own palette change as well.
        return false;
    }

private:
    void apply()
    {
        m_button->setIconSize(QSize(m_size, m_size));
        // Tinting starts from the stored source icon each time; starting from the button's current
        // icon would multiply a translucent colour's alpha again at every change.
        m_button->setIcon(tintedIcon(m_icon, m_size, m_ink(DesignColors::of(m_button))));
    }

    QAbstractButton *m_button;
    QIcon m_icon;
    DesignInk m_ink;
    int m_size;
};

} // namespace

// Besides naming a kind, the empty result for an unknown value is the stop signal for
// designIconValues. An enumerator without a case here would cut that list short at its position.
QString designIconName(DesignIcon kind)
{
    switch (kind) {
    case DesignIcon::House:
        return QStringLiteral("House");
    case DesignIcon::Document:
        return QStringLiteral("Document");
    case DesignIcon::People:
        return QStringLiteral("People");
    case DesignIcon::BankBuilding:
        return QStringLiteral("BankBuilding");
    case DesignIcon::BarChart:
        return QStringLiteral("BarChart");
    case DesignIcon::StorageBox:
        return QStringLiteral("StorageBox");
    case DesignIcon::Cloud:
        return QStringLiteral("Cloud");
    case DesignIcon::MoreHorizontal:
        return QStringLiteral("MoreHorizontal");
    case DesignIcon::Pencil:
        return QStringLiteral("Pencil");
    case DesignIcon::Close:
        return QStringLiteral("Close");
    case DesignIcon::ChevronRight:
        return QStringLiteral("ChevronRight");
    case DesignIcon::ArrowBack:
        return QStringLiteral("ArrowBack");
    case DesignIcon::Heart:
        return QStringLiteral("Heart");
    case DesignIcon::Shield:
        return QStringLiteral("Shield");
    case DesignIcon::Person:
        return QStringLiteral("Person");
    case DesignIcon::Settings:
        return QStringLiteral("Settings");
    case DesignIcon::Bell:
        return QStringLiteral("Bell");
    case DesignIcon::Business:
        return QStringLiteral("Business");
    case DesignIcon::AddBusiness:
        return QStringLiteral("AddBusiness");
    case DesignIcon::Palette:
        return QStringLiteral("Palette");
    case DesignIcon::Help:
        return QStringLiteral("Help");
    case DesignIcon::Info:
        return QStringLiteral("Info");
    case DesignIcon::Backup:
        return QStringLiteral("Backup");
    case DesignIcon::Restore:
        return QStringLiteral("Restore");
    case DesignIcon::History:
        return QStringLiteral("History");
    case DesignIcon::Tune:
        return QStringLiteral("Tune");
    case DesignIcon::CheckCircle:
        return QStringLiteral("CheckCircle");
    case DesignIcon::Circle:
        return QStringLiteral("Circle");
    case DesignIcon::Logout:
        return QStringLiteral("Logout");
    case DesignIcon::Add:
        return QStringLiteral("Add");
    case DesignIcon::Delete:
        return QStringLiteral("Delete");
    case DesignIcon::Star:
        return QStringLiteral("Star");
    case DesignIcon::MoreVertical:
        return QStringLiteral("MoreVertical");
    case DesignIcon::Hourglass:
        return QStringLiteral("Hourglass");
    case DesignIcon::Search:
        return QStringLiteral("Search");
    case DesignIcon::FilterOff:
        return QStringLiteral("FilterOff");
    case DesignIcon::Receipt:
        return QStringLiteral("Receipt");
    case DesignIcon::NoteAdd:
        return QStringLiteral("NoteAdd");
    case DesignIcon::ArrowDropDown:
        return QStringLiteral("ArrowDropDown");
    case DesignIcon::Lock:
        return QStringLiteral("Lock");
    case DesignIcon::Pin:
        return QStringLiteral("Pin");
    case DesignIcon::Visibility:
        return QStringLiteral("Visibility");
    case DesignIcon::VisibilityOff:
        return QStringLiteral("VisibilityOff");
    case DesignIcon::Calendar:
        return QStringLiteral("Calendar");
    case DesignIcon::Event:
        return QStringLiteral("Event");
    case DesignIcon::EventAvailable:
        return QStringLiteral("EventAvailable");
    case DesignIcon::PersonAdd:
        return QStringLiteral("PersonAdd");
    case DesignIcon::Save:
        return QStringLiteral("Save");
    case DesignIcon::PaperClip:
        return QStringLiteral("PaperClip");
    case DesignIcon::Wallet:
        return QStringLiteral("Wallet");
    case DesignIcon::EditNote:
        return QStringLiteral("EditNote");
    case DesignIcon::EventAdd:
        return QStringLiteral("EventAdd");
    case DesignIcon::EventEdit:
        return QStringLiteral("EventEdit");
    case DesignIcon::DocumentSearch:
        return QStringLiteral("DocumentSearch");
    case DesignIcon::Repeat:
        return QStringLiteral("Repeat");
    case DesignIcon::Download:
        return QStringLiteral("Download");
    case DesignIcon::Print:
        return QStringLiteral("Print");
    case DesignIcon::Share:
        return QStringLiteral("Share");
    case DesignIcon::Mail:
        return QStringLiteral("Mail");
    case DesignIcon::Send:
        return QStringLiteral("Send");
    case DesignIcon::Sync:
        return QStringLiteral("Sync");
    case DesignIcon::CloudHelp:
        return QStringLiteral("CloudHelp");
    case DesignIcon::CloudDownload:
        return QStringLiteral("CloudDownload");
    case DesignIcon::CodeDocument:
        return QStringLiteral("CodeDocument");
    case DesignIcon::Payments:
        return QStringLiteral("Payments");
    case DesignIcon::PaymentAdd:
        return QStringLiteral("PaymentAdd");
    case DesignIcon::DocumentCancel:
        return QStringLiteral("DocumentCancel");
    case DesignIcon::Undo:
        return QStringLiteral("Undo");
    case DesignIcon::Block:
        return QStringLiteral("Block");
    case DesignIcon::DocumentConvert:
        return QStringLiteral("DocumentConvert");
    case DesignIcon::BoxAdd:
        return QStringLiteral("BoxAdd");
    case DesignIcon::Globe:
        return QStringLiteral("Globe");
    case DesignIcon::Folder:
        return QStringLiteral("Folder");
    case DesignIcon::ContentCopy:
        return QStringLiteral("ContentCopy");
    case DesignIcon::Link:
        return QStringLiteral("Link");
    case DesignIcon::Calculator:
        return QStringLiteral("Calculator");
    case DesignIcon::CurrencyExchange:
        return QStringLiteral("CurrencyExchange");
    case DesignIcon::OpenInNew:
        return QStringLiteral("OpenInNew");
    case DesignIcon::Upload:
        return QStringLiteral("Upload");
    }
    return {};
}

const QList<DesignIcon> &designIconValues()
{
    // The switch above names every value (the compiler insists), so the first value without a
    // name is one past the last.
    static const QList<DesignIcon> values = [] {
        // Counting up from 0 works as long as the enumerators are consecutive and start at 0; a
        // gap would end the list early. The static local runs this once, on first use.
        QList<DesignIcon> all;
        for (int i = 0; !designIconName(static_cast<DesignIcon>(i)).isEmpty(); ++i)
            all.append(static_cast<DesignIcon>(i));
        return all;
    }();
    return values;
}

QIcon designIcon(DesignIcon kind)
{
    // QIcon takes ownership of the engine.
    return QIcon(new DesignIconEngine(kind));
}

void paintTintedIcon(QPainter &painter, const QIcon &icon, const QRectF &target, const QColor &color)
{
    if (icon.isNull() || target.isEmpty())
        return;
    // The ratio comes from the device being painted on, so the pixmap matches its resolution;
    // without a device it is 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The size is rounded to whole units but the position keeps its fraction: a target 20.4 wide
    // gets a pixmap for 20, placed at the exact top left.
    const QPixmap pix = tintedPixmap(icon, target.size().toSize(), color, dpr);
    painter.drawPixmap(target.topLeft(), pix);
}

void setTintedButtonIcon(QAbstractButton *button, const QIcon &icon, DesignInk ink, int size)
{
    // The object name marks the tint object, so a later call for the same button can find the
    // earlier one.
    const QString name = QStringLiteral("buttonIconTint");
    // An earlier tint must go first, or it would put its old icon back at the next palette change.
    // Deleting it also removes its event filter. The search covers direct children only, so tints
    // of buttons nested deeper are left alone.
    for (QObject *old : button->findChildren<QObject *>(name, Qt::FindDirectChildrenOnly))
        delete old;
    (new ButtonIconTint(button, icon, std::move(ink), size))->setObjectName(name);
}

QIcon tintedIcon(const QIcon &icon, int size, const QColor &color)
{
    // No target device is known here, so the application's ratio is used, the highest among its
    // screens; without an application object it is 1.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    return QIcon(tintedPixmap(icon, QSize(size, size), color, dpr));
}

} // namespace korvik::design
