/*
 * Registers the font files of the data folder's assets/fonts with Qt's font database and hands out
 * copies of one cached PdfTheme. The folder, the cached theme and the registrations by path share
 * one process-wide state behind a mutex. Setting a different folder drops the theme, so the next
 * loadPdfTheme() builds it again, while the registrations stay.
 */
#include "core/documents/pdf_theme.h"

#include "core/errors/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace korvik::documents {

namespace {

struct ThemeState
{
    QMutex mutex;
    QString dataDirectory;
    std::optional<PdfTheme> theme;
    // Faces already registered by path: a retry after a missing face must not add the
    // others a second time.
    QHash<QString, QStringList> registered;
};

ThemeState &state()
{
    static ThemeState instance;
    return instance;
}

constexpr const char *kRobotoFaces[] = {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Italic.ttf",
                                        "Roboto-BoldItalic.ttf"};

// The caller must hold s.mutex, because the map is read and written here without a lock. A failed
// registration is not stored, so a later call with that path asks Qt again.
std::optional<QStringList> registerFace(ThemeState &s, const QString &path)
{
    if (const auto found = s.registered.constFind(path); found != s.registered.constEnd())
        return *found;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return std::nullopt;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    s.registered.insert(path, families);
    return families;
}

} // namespace

QFont PdfTheme::font(double sizePt, bool bold, const QString &familyName) const
{
    QFont font(hasFamily(familyName) ? familyName : family);
    font.setPointSizeF(sizePt);
    font.setBold(bold);
    // Unhinted outlines keep the measured layout and the written PDF the same at any
    // resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void setPdfDataDirectory(const QString &dataDirectory)
{
    ThemeState &s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.dataDirectory != dataDirectory)
        s.theme.reset();
    s.dataDirectory = dataDirectory;
}

QString pdfDataDirectory()
{
    ThemeState &s = state();
    const QMutexLocker lock(&s.mutex);
    if (!s.dataDirectory.isEmpty())
        return s.dataDirectory;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

PdfTheme loadPdfTheme()
{
    // Worked out before the lock below: pdfDataDirectory() takes the same mutex, which is not
    // recursive, so calling it under the lock would deadlock.
    const QString fontsFolder = QDir(pdfDataDirectory()).filePath(QStringLiteral("assets/fonts"));
    ThemeState &s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.theme)
        return *s.theme;

    PdfTheme theme;
    const QDir folder(fontsFolder);
    for (const char *face : kRobotoFaces) {
        const std::optional<QStringList> families = registerFace(s, folder.filePath(QLatin1String(face)));
        // A file that loads but carries another family name fails too, since font() falls back to
        // this family. The throw comes before s.theme is set, so the next call starts over.
        if (!families || !families->contains(theme.family))
            throw FileSystemError(QStringLiteral("Fontovi PDF dokumenta nisu dostupni."),
                                  folder.filePath(QLatin1String(face)));
    }
    theme.families << theme.family;
    // The other shipped faces are optional: a family that is missing reads as Roboto.
    const QStringList others = folder.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
    // The Roboto files turn up here again and are answered from the map, and the contains() check
    // keeps their family listed once.
    for (const QString &file : others) {
        if (const std::optional<QStringList> families = registerFace(s, folder.filePath(file))) {
            for (const QString &family : *families) {
                if (!theme.families.contains(family))
                    theme.families << family;
            }
        }
    }
    s.theme = theme;
    return theme;
}

} // namespace korvik::documents
