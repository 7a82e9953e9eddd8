#pragma once

#include <QIcon>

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
};

// A scalable icon of `kind`, drawn in black; tint it with paintTintedIcon.
QIcon designIcon(DesignIcon kind);

// Paints `icon` into `target` in the single colour `color`, whatever colours the icon has.
void paintTintedIcon(QPainter &painter, const QIcon &icon, const QRectF &target, const QColor &color);

// `icon` rendered `size` logical pixels square in `color`, for widgets that take a QIcon.
QIcon tintedIcon(const QIcon &icon, int size, const QColor &color);

} // namespace korvik::design
