// Not a test: the turnover book page of a scratch workspace at 1400 x 900 and at 699 wide,
// light and dark, and page 1 of its PDF at 150 dpi. Run under Xvfb (one line):
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/kpo_screenshots docs/screenshots
#include "app/design/design_assets.h"
#include "core/database/rows/company.h"
#include "core/documents/pdf_theme.h"
#include "design_test_support.h"
#include "features/kpo/application/kpo_pdf_document.h"
#include "features/kpo/data/kpo_repository.h"
#include "features/kpo/presentation/kpo_page.h"
#include "kpo_fixture.h"
#include "screen_host.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <cstdio>

namespace {

using namespace korvik;
using kpo::testing::KpoDoc;
using kpo::testing::KpoWorkspace;

// Fills one scratch book that all the pictures share. The values come from the loop counter alone,
// so repeated runs give the same rows: two documents a month, from 4 January (i = 1) to 17 July
// 2025 (i = 14).
void fill(KpoWorkspace &w)
{
    const QStringList clients{QStringLiteral("Klijent Jug d.o.o."), QStringLiteral("Studio Ravnica"),
                              QStringLiteral("Mreža Sever a.d."), QStringLiteral("Pekara Dunav")};
    const QStringList work{QStringLiteral("Izrada veb aplikacije"), QStringLiteral("Održavanje servera"),
                           QStringLiteral("Konsultacije"), QStringLiteral("Licenca za softver")};
    for (int i = 1; i <= 14; ++i) {
        // Documents 5 and 10 are goods. The separate goods amount below goes to 4, 8 and 12, so
        // within these 14 it falls on service documents only and shows a mixed one. Number 6 is
        // the single voided row.
        const bool goods = i % 5 == 0;
        KpoDoc doc{.issued = DateTime::local(2025, 1 + (i - 1) / 2, 3 + i),
                   .number = i,
                   .kind = goods ? QStringLiteral("goods") : QStringLiteral("service"),
                   .amountMinor = 4500000 + i * 731000,
                   .goodsMinor = i % 4 == 0 ? std::optional<qint64>(1200000) : std::nullopt,
                   .voided = i == 6,
                   .description = QStringLiteral("Faktura F-%1/2025 - %2 - %3")
                                      .arg(i, 4, 10, QLatin1Char('0'))
                                      .arg(clients.at(i % clients.size()), work.at(i % work.size()))};
        w.add(doc);
    }
}

// Builds a fresh page for each picture, after the theme is applied, so the page is created with
// the right colours. Returns whether the image file was written; a page that never shows its book
// is still grabbed.
bool shoot(KpoWorkspace &w, bool dark, int width, const QString &path)
{
    design::testing::applySampleTheme(dark);
    testsupport::ScreenHost host(
        w.container.get(), [] { return new kpo::KpoPage; }, QSize(width, 900));
    host.window()->setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    // The page loads its rows asynchronously, so this polls up to 400 times 25 ms, ten seconds in
    // all, for the scroll area. The first lookup guards the second, as the widget may not exist
    // yet.
    for (int i = 0; i < 400 && !(host.find<QScrollArea>(QStringLiteral("kpoBookScroll")) &&
                                 host.find<QScrollArea>(QStringLiteral("kpoBookScroll"))->isVisible());
         ++i)
        QTest::qWait(25);
    // Visible does not yet mean fully painted, so the event loop gets a further 400 ms.
    QTest::qWait(400);
    QWidget *window = host.window();
    // The pixels are read from the screen, not rendered from the widget, so the screen must be
    // large enough for a window 1400 wide.
    const bool saved = window->screen()->grabWindow(window->winId()).save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before QApplication, because Qt reads environment variables while it starts.
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : design::testing::screenshotFolder();
    QDir().mkpath(out);
    // Relative to the program, not the current folder: build/dev/tests leads to
    // build/dev/bin/data. The path needs the application object above.
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data");
    design::setDesignDataDirectory(data);
    documents::setPdfDataDirectory(data);
    design::testing::useBundledFont();

    KpoWorkspace w;
    fill(w);
    bool ok = true;
    for (bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The call stands left of && so that an earlier failure cannot skip it; ok then keeps that
        // failure.
        ok = shoot(w, dark, 1400, out + QStringLiteral("/kpo-page-1400-") + theme + QStringLiteral(".png")) && ok;
        ok = shoot(w, dark, 699, out + QStringLiteral("/kpo-page-699-") + theme + QStringLiteral(".png")) && ok;
    }

    // The PDF of the same book, as the page would export it.
    kpo::KpoBook book;
    {
        auto work = [](database::Session &s) {
            return kpo::KpoRepository::getRowsForPeriod(s, {2025, 1, 1}, {2026, 1, 1});
        };
        book.rows = testsupport::waitForFuture(w.db->run(std::move(work)));
    }
    book.year = 2025;
    auto company = [](database::Session &s) {
        return database::Company::fromSqlRow(
            s.select(database::SelectQuery::from(QStringLiteral("companies"))).first());
    };
    book.company = testsupport::waitForFuture(w.db->run(std::move(company)));
    const QString pdf = out + QStringLiteral("/kpo-pdf-page1.pdf");
    QFile file(pdf);
    ok = file.open(QIODevice::WriteOnly) && file.write(kpo::KpoPdfDocument::write(book).bytes) > 0 && ok;
    // Closing flushes the buffered bytes, so the converter below reads a whole file.
    file.close();
    // Blocks until the converter ends, which is why the PDF can be removed right after. With
    // -singlefile the image name gets no page number.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("1"),
                       QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                       pdf, out + QStringLiteral("/kpo-pdf-page1")});
    QFile::remove(pdf);
    std::fprintf(stderr, "saved %s\n", qPrintable(out + QStringLiteral("/kpo-pdf-page1.png")));
    // The status is 1 if one of the four window pictures or the PDF could not be written.
    return ok ? 0 : 1;
}
