/*
 * Passes image and PDF files from a temporary directory to importInvoiceLogo and checks either the
 * logo it returns or the message it refuses with. An accepted file comes back as PNG bytes and a
 * width in millimetres, and the tests decode the bytes again to look at size and colour. A refusal
 * arrives as an ArgumentError, which messageOf turns into text for the table of refusals.
 */
#include "core/errors/errors.h"
#include "features/settings/data/invoice_logo_import.h"
#include "test_main.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using korvik::settings::importInvoiceLogo;
using korvik::settings::InvoiceLogo;

namespace {

QImage imageOfPng(const QByteArray &png)
{
    return QImage::fromData(png, "PNG");
}

// Only ArgumentError counts as a refusal; another exception passes through and fails the test.
// "(accepted)" equals none of the expected messages, so a file taken by mistake fails as well.
QString messageOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const korvik::ArgumentError &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

} // namespace

class InvoiceLogoImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imagesBecomePngs();
    void largeImagesAreScaledDown();
    void pdfGivesItsFirstPage();
    void refusals_data();
    void refusals();
    void photographsShrinkUntilTheyFit();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        // The file is closed as it goes out of scope, so its bytes are on disk before the caller
        // imports it.
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    QString writeImage(const QString &name, const QImage &image, const char *format)
    {
        const QString path = m_dir.filePath(name);
        image.save(path, format);
        return path;
    }

    // Shared by the tests of this object; writing a name a second time replaces the earlier file.
    QTemporaryDir m_dir;
};

void InvoiceLogoImportTest::imagesBecomePngs()
{
    QImage source(300, 100, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 30));
    const InvoiceLogo logo = importInvoiceLogo(writeImage(QStringLiteral("logo.jpg"), source, "JPG"), 55.0);
    QVERIFY(InvoiceLogo::isAcceptablePng(logo.png));
    QCOMPARE(imageOfPng(logo.png).size(), QSize(300, 100));
    QCOMPARE(logo.widthMm, 55.0);
    // The width stays within what the page can hold.
    QCOMPARE(importInvoiceLogo(writeImage(QStringLiteral("logo.png"), source, "PNG"), 500.0).widthMm,
             InvoiceLogo::maxWidthMm);
}

void InvoiceLogoImportTest::largeImagesAreScaledDown()
{
    QImage source(3000, 1500, QImage::Format_RGB32);
    source.fill(Qt::darkBlue);
    // The longer side is brought to 1200 and the proportions are kept: 3000 by 1500 times 0.4
    // gives 1200 by 600.
    const InvoiceLogo logo = importInvoiceLogo(writeImage(QStringLiteral("big.png"), source, "PNG"));
    QCOMPARE(imageOfPng(logo.png).size(), QSize(1200, 600));
}

void InvoiceLogoImportTest::pdfGivesItsFirstPage()
{
    const QString path = m_dir.filePath(QStringLiteral("logo.pdf"));
    {
        // The inner block ends the painter and then the writer, which completes the PDF before it
        // is imported.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QSizeF(80, 40), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRect(QPoint(), writer.pageLayout().paintRectPixels(writer.resolution()).size()), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(QPoint(), writer.pageLayout().paintRectPixels(writer.resolution()).size()), Qt::blue);
    }
    const InvoiceLogo logo = importInvoiceLogo(path);
    const QImage page = imageOfPng(logo.png);
    QCOMPARE(page.width(), 1200);
    // A page size in millimetres is kept in whole points, so the height is only nearly half.
    QVERIFY2(qAbs(page.height() - 600) <= 5, qPrintable(QString::number(page.height())));
    // The first page is red and the second blue, so the colour at the centre tells which one was
    // drawn.
    const QColor centre = page.pixelColor(page.width() / 2, page.height() / 2);
    QVERIFY2(centre.red() > 200 && centre.blue() < 60, qPrintable(centre.name()));
}

void InvoiceLogoImportTest::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    // 8000 by 6000 is 48 million pixels, over the cap of 40 million. One bit per pixel and an even
    // fill keep the file small, so the size limit on files does not answer first. The table is
    // filled before its first row runs, so its files need different names.
    QImage huge(8000, 6000, QImage::Format_Mono);
    huge.fill(0);
    QTest::newRow("more pixels than the cap") << writeImage(QStringLiteral("huge.png"), huge, "PNG")
                                              << "Slika logotipa je prevelika: najviše 40 miliona piksela.";
    // One byte over the limit. The content is no image either, so the message also shows that the
    // size is checked first.
    QTest::newRow("a file over 5 MB") << write(QStringLiteral("big.png"),
                                               QByteArray(InvoiceLogo::maxFileBytes + 1, 'x'))
                                      << "Logo može imati najviše 5 MB.";
    QTest::newRow("text") << write(QStringLiteral("notes.png"), "just some text")
                          << "Izabrana datoteka nije slika ni PDF.";
    QTest::newRow("empty") << write(QStringLiteral("empty.png"), QByteArray()) << "Logo nije moguće pročitati.";
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.png")) << "Logo nije moguće pročitati.";
    QTest::newRow("broken PDF") << write(QStringLiteral("broken.pdf"), "%PDF-1.7\nnot really")
                                << "PDF logotipa nije moguće otvoriti.";
}

void InvoiceLogoImportTest::refusals()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QCOMPARE(messageOf([&] { importInvoiceLogo(file); }), message);
}

void InvoiceLogoImportTest::photographsShrinkUntilTheyFit()
{
    // Random pixels hardly compress, so the PNG is too big at first. The source is already 1200
    // wide, the size that large images are scaled to, so a smaller result can only come from
    // shrinking to fit maxPngBytes.
    QImage noise(1200, 1200, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        // The top byte of each pixel is forced to ff, as Format_RGB32 expects; the random bits
        // fill only the colours.
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random->generate() | 0xff000000u;
    }
    const InvoiceLogo logo = importInvoiceLogo(writeImage(QStringLiteral("noise.png"), noise, "PNG"));
    QVERIFY(logo.png.size() <= InvoiceLogo::maxPngBytes);
    QVERIFY(imageOfPng(logo.png).width() < 1200);
}

KORVIK_TEST_MAIN(InvoiceLogoImportTest)
#include "invoice_logo_import_test.moc"
