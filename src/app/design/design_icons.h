#pragma once

#include "app/design/design_colors.h"

#include <QIcon>
#include <QList>
#include <QString>

class QAbstractButton;
class QPainter;
class QRectF;
class QColor;

namespace korvik::design {

// The kit's own line icons, named by what they depict. They are drawn as vectors in one
// colour, so any component can tint them with a theme colour.
enum class DesignIcon {
    House,
    Document,
    People,
    BankBuilding,
    BarChart,
    StorageBox,
    Cloud,
    MoreHorizontal,
    Pencil,
    Close,
    ChevronRight,
    ArrowBack,
    Heart,
    Shield,
    Person,
    Settings,
    Bell,
    // The settings and first-run pages (design_icons_extra.cpp).
    Business,
    AddBusiness,
    Palette,
    Help,
    Info,
    Backup,
    Restore,
    History,
    Tune,
    CheckCircle,
    Circle,
    Logout,
    Add,
    Delete,
    Star,
    // The invoice list and its cards.
    MoreVertical,
    Hourglass,
    Search,
    FilterOff,
    Receipt,
    NoteAdd,
    ArrowDropDown,
    // The account screens.
    Lock,
    Pin,
    Visibility,
    VisibilityOff,
    // The incoming-document form: its date buttons, "Novi klijent" and the save button.
    Calendar,
    Event,
    EventAvailable,
    PersonAdd,
    Save,
    // The invoice detail page's attachment and payment cards.
    PaperClip,
    Wallet,
    // The document actions, each drawn as what it does (design_icons_actions.cpp), and the
    // forms that create a client or a catalog item.
    EditNote,
    EventAdd,
    EventEdit,
    DocumentSearch,
    Repeat,
    Download,
    Print,
    Share,
    Mail,
    Send,
    Sync,
    CloudHelp,
    CloudDownload,
    CodeDocument,
    Payments,
    PaymentAdd,
    DocumentCancel,
    Undo,
    Block,
    DocumentConvert,
    BoxAdd,
    Globe,
    // The editor's and the e-mail dialog's buttons.
    Folder,
    ContentCopy,
    Link,
    Calculator,
    CurrencyExchange,
    OpenInNew,
    Upload,
};

// Every value in declared order, and its name as written above ("House", ...), for listings
// and checks over the whole set.
const QList<DesignIcon> &designIconValues();
QString designIconName(DesignIcon kind);

// A scalable icon of `kind`, drawn in black; tint it with paintTintedIcon.
QIcon designIcon(DesignIcon kind);

// Paints `icon` into `target` in the single colour `color`, whatever colours the icon has.
void paintTintedIcon(QPainter &painter, const QIcon &icon, const QRectF &target, const QColor &color);

// `icon` rendered `size` logical pixels square in `color`, for widgets that take a QIcon.
QIcon tintedIcon(const QIcon &icon, int size, const QColor &color);
// Gives `button` the icon in the colour `ink` picks from the theme, and tints it again
// whenever the button's palette changes (a theme change), as long as the button lives.
void setTintedButtonIcon(QAbstractButton *button, const QIcon &icon, DesignInk ink, int size = 18);

} // namespace korvik::design
