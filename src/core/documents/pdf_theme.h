#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace korvik::documents {

// The look shared by the program's PDFs: the faces shipped in assets/fonts (Roboto
// Regular, Bold, Italic and BoldItalic, and the other faces the invoice typography offers),
// the base size and the inks.
struct PdfTheme
{
    QString family = QStringLiteral("Roboto");
    // Every family registered from the assets.
    QStringList families;
    double baseSizePt = 9.0;
    QColor ink = QColor(0x1f, 0x29, 0x37);
    QColor muted = QColor(0x5b, 0x65, 0x73);
    QColor accent = QColor(0x1b, 0x3a, 0x6b);
    QColor rule = QColor(0xc9, 0xcf, 0xd8);
    QColor band = QColor(0xed, 0xf0, 0xf4);

    bool hasFamily(const QString &name) const { return families.contains(name); }
    // The theme's face at this size; a family that was not shipped reads as Roboto.
    QFont font(double sizePt, bool bold = false, const QString &familyName = QString()) const;
};

// The folder the application module runs from, which holds assets/fonts. Set once at
// start-up (tests set their build's data folder); until then the "data" folder beside the
// program.
void setPdfDataDirectory(const QString &dataDirectory);
QString pdfDataDirectory();

// The theme over the faces of <pdfDataDirectory()>/assets/fonts, registered with the font
// database on the first call and kept for the life of the process. Thread-safe. Throws
// FileSystemError "Fontovi PDF dokumenta nisu dostupni." when a Roboto face is missing or
// unreadable; the next call tries again.
PdfTheme loadPdfTheme();

} // namespace korvik::documents
