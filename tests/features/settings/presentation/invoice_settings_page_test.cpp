/*
 * Runs the invoice settings page through its own widgets on a fixture workspace and checks the
 * results in the draft, the notice and the stored data. A test builds an InvoiceServiceFixture,
 * seeds it if needed, then calls open(), which returns once the page has loaded. It edits fields,
 * calls save() and reads back through stored() or plain SQL, so a value that stayed only in the
 * form is not taken for a saved one. The fixture is declared before the opened page, so the page
 * is destroyed first and never outlives the container it reads from.
 */
#include "app/design/document_workspace.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/errors/errors.h"
#include "core/forms/ui/form_field.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/presentation/editor/invoice_payment_terms_field.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/domain/invoice_branding.h"
#include "features/settings/domain/invoice_note_library.h"
#include "features/settings/presentation/agency_form_page.h"
#include "features/settings/presentation/invoice_branding_section.h"
#include "features/settings/presentation/invoice_defaults_section.h"
#include "features/settings/presentation/invoice_limits_section.h"
#include "features/settings/presentation/invoice_note_templates_section.h"
#include "features/settings/presentation/invoice_numbering_section.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "features/settings/presentation/invoice_typography_section.h"
#include "features/settings/presentation/settings_page_support.h"
#include "invoice_service_fixture.h"
#include "screen_host.h"
#include "test_main.h"
#include "wheel_turn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace korvik;
using invoices::testing::InvoiceServiceFixture;
using invoices::testing::issuableContent;
using settings::InvoiceSettingsPage;
using testsupport::ScreenHost;
using testsupport::waitForTask;

namespace {

// A preview that renders at once, so the page never waits on the PDF writer here.
QCoro::Task<QByteArray> instantPdf(invoices::InvoiceDocumentData)
{
    // Nothing is awaited before this, so the task is already finished when the call returns. The
    // document passed in is ignored.
    co_return QByteArrayLiteral("%PDF-1.4\n%%EOF");
}

// A two-page PDF: the first page red, the second blue.
QString writeTwoPagePdf(const QString &path)
{
    // The writer's resolution and the 72 given to paintRectPixels() must agree, because the
    // rectangle is measured in the writer's own units. At 72 dpi, 80 mm is about 227 units before
    // margins. At a higher resolution the same rectangle would fill only a corner of the page.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(80, 40), QPageSize::Millimeter));
    writer.setResolution(72);
    QPainter painter(&writer);
    // The painter's origin is the corner of the printable area, so only the size of the paint
    // rectangle is used, not its position.
    painter.fillRect(QRect(QPoint(0, 0), writer.pageLayout().paintRectPixels(72).size()), Qt::red);
    writer.newPage();
    painter.fillRect(QRect(QPoint(0, 0), writer.pageLayout().paintRectPixels(72).size()), Qt::blue);
    // Finishes the document, so the file is complete before its path is handed to a page that will
    // read it.
    painter.end();
    return path;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name. Helpers therefore stay under plain private, where they are not picked up as
// tests.
class InvoiceSettingsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberFormatGivesTheSampleAndTheNextIssuedNumber();
    void previewFollowsTheEdits();
    void logoLargerThanTheCapIsRefused();
    void pdfLogoStoresItsFirstPageAsPng();
    void templateAddedTwiceIsStoredOnce();
    void templatesAreEditedTickedAndDeleted();
    void templateAddedElsewhereMeanwhileIsKept();
    void limitBehaviourIsStoredByItsCode_data();
    void limitBehaviourIsStoredByItsCode();
    void badLimitShowsTheValidationNotice();
    void looksAreSavedInTheBranding();
    void defaultPaymentTermIsChosenWithTheEditorsField_data();
    void defaultPaymentTermIsChosenWithTheEditorsField();
    void agencyAndInvoiceSettingsKeepEachOthersFields_data();
    void agencyAndInvoiceSettingsKeepEachOthersFields();
    void wheelOverAFieldScrollsThePage();
    void backAsksBeforeDroppingEdits_data();
    void backAsksBeforeDroppingEdits();
    void backWithoutEditsLeavesAtOnce();

private:
    // The page pointer is borrowed and usable only while host lives. It is null when the page did
    // not load in time, so each test checks it right after open().
    struct Opened
    {
        std::unique_ptr<ScreenHost> host;
        InvoiceSettingsPage *page = nullptr;
    };

    // The clock comes from the fixture, so the year in the sample number matches the one on
    // invoices the fixture issues. The file given as logoFile is what the page gets when it asks
    // for a logo; without one, the choice counts as cancelled.
    Opened open(InvoiceServiceFixture &f, std::optional<QString> logoFile = std::nullopt)
    {
        Opened opened;
        settings::InvoiceSettingsPageOptions options;
        options.clock = f.clock;
        options.previewBuilder = instantPdf;
        options.chooseLogoFile = [logoFile](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return logoFile; };
        // The factory stores the page through a reference to this local, and the page may not
        // exist yet when the host is built. That is why the wait below tests the pointer before
        // isLoaded().
        opened.host = std::make_unique<ScreenHost>(
            &f.workspace.container(), [&opened, options] { return opened.page = new InvoiceSettingsPage(options); },
            QSize(1400, 900));
        // QVERIFY expands to a bare return, which a function with a result cannot use. A timeout
        // after 30 seconds is reported as a null page instead.
        if (!QTest::qWaitFor([&opened] { return opened.page && opened.page->isLoaded(); }, 30000))
            opened.page = nullptr;
        return opened;
    }

    // A second settings page pushed over the first, so that it has a way back.
    static InvoiceSettingsPage *pushed(Opened &opened)
    {
        // The clock and the logo chooser keep their defaults, since the tests that use this page
        // look at neither a date nor a logo.
        settings::InvoiceSettingsPageOptions options;
        options.previewBuilder = instantPdf;
        InvoiceSettingsPage *page = nullptr;
        opened.host->navigator()->pushRoute(
            app::navigation::RouteSpec::page([&page, options] { return page = new InvoiceSettingsPage(options); }));
        if (!QTest::qWaitFor([&page] { return page && page->isLoaded(); }, 30000))
            return nullptr;
        return page;
    }
    // Covered pages can keep buttons of the same name, so the search takes the first one that is
    // really visible, and gives null when there is none.
    static QAbstractButton *backOf(InvoiceSettingsPage *page)
    {
        for (auto *back : page->findChildren<QAbstractButton *>(QStringLiteral("top-bar-back")))
            if (back->isVisible())
                return back;
        return nullptr;
    }

    // Waits until the page is idle, which shows that the save ended but not that it succeeded, so
    // callers check the notice or the stored data afterwards. A failed wait returns from this
    // helper only, and the calling test goes on.
    static void save(Opened &opened)
    {
        opened.page->saveButton()->click();
        QTRY_VERIFY(!opened.page->isBusy());
    }

    // Asks the repository afresh on each call and never looks at the page's draft, so edits that
    // were not saved do not show up here.
    static settings::InvoiceSettings stored(InvoiceServiceFixture &f)
    {
        return waitForTask(f.workspace.container().read(app::invoiceSettingsRepositoryProvider)->get());
    }
};

void InvoiceSettingsPageTest::numberFormatGivesTheSampleAndTheNextIssuedNumber()
{
    InvoiceServiceFixture f;
    // Six issued invoices make the next one the seventh, which gives the sample 7/2025 while there
    // is no prefix and no padding.
    for (int i = 0; i < 6; ++i)
        f.issue(issuableContent(f.clientId, f.now()));
    Opened opened = open(f);
    QVERIFY(opened.page);
    settings::InvoiceNumberingSection *numbering = opened.page->numbering();
    QCOMPARE(numbering->sample()->text(), QStringLiteral("7/2025"));

    testsupport::typeInto(numbering->prefix(), QStringLiteral("INV"));
    numbering->digits()->setValue(3);
    // The index is checked through its text on the next line, so a reordered list fails here and
    // not later with a puzzling number.
    numbering->order()->setCurrentIndex(0);
    QCOMPARE(numbering->order()->currentText(), QStringLiteral("Oznaka – Redni broj – Godina"));
    // The first separator stands between prefix and sequence, the second between sequence and
    // year. With three digits, 7 becomes 007, and the parts join as INV, -, 007, / and 2025.
    testsupport::typeInto(numbering->separator1(), QStringLiteral("-"));
    testsupport::typeInto(numbering->separator2(), QStringLiteral("/"));
    numbering->yearDigits()->segmentButton(QStringLiteral("4 cifre"))->click();
    QCOMPARE(numbering->sample()->text(), QStringLiteral("INV-007/2025"));
    numbering->yearDigits()->segmentButton(QStringLiteral("2 cifre"))->click();
    QCOMPARE(numbering->sample()->text(), QStringLiteral("INV-007/25"));
    // Puts the four-digit year back before saving, because the invoice issued at the end is
    // expected to be INV-007/2025.
    numbering->yearDigits()->segmentButton(QStringLiteral("4 cifre"))->click();

    save(opened);
    QCOMPARE(opened.host->notice(), QStringLiteral("Podešavanja faktura su sačuvana."));
    // Read with SQL to see the column itself: the order is kept as a comma-separated list of part
    // codes, not as the combo's index or its translated text.
    const QList<database::SqlRow> company = f.rows(QStringLiteral(
        "SELECT invoice_number_prefix, invoice_number_digits, invoice_year_digits, invoice_number_order, "
        "invoice_separator1, invoice_separator2 FROM companies"));
    QCOMPARE(company.first().text(QStringLiteral("invoice_number_order")),
             std::optional<QString>(QStringLiteral("label,sequence,year")));
    // The next issued invoice carries the number the page showed.
    const qint64 seventh = f.issue(issuableContent(f.clientId, f.now()));
    QCOMPARE(f.invoice(seventh).displayNumber, std::optional<QString>(QStringLiteral("INV-007/2025")));
}

void InvoiceSettingsPageTest::previewFollowsTheEdits()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    invoices::InvoiceLivePreview *preview = opened.page->preview();
    // The document may arrive after the page counts as loaded, so this first look waits. The later
    // comparisons do not wait: an edit has to reach the preview's document before the setter or
    // click returns.
    QTRY_VERIFY(preview->document());
    QCOMPARE(preview->document()->numberLabel, QStringLiteral("1/2025"));
    // Taken before the edit, so that a larger value afterwards proves a new render was started.
    // Only growth is asked for, which leaves the number of renders per edit open.
    const int generation = preview->renderer()->generation();
    opened.page->numbering()->digits()->setValue(3);
    QCOMPARE(preview->document()->numberLabel, QStringLiteral("001/2025"));
    QVERIFY(preview->renderer()->generation() > generation);
    opened.page->numbering()->documentName()->segmentButton(QStringLiteral("Račun"))->click();
    QCOMPARE(preview->document()->documentName, QStringLiteral("Račun"));
    // The form and the preview stand side by side at 1400.
    auto *workspace = opened.page->findChild<design::DocumentWorkspace *>();
    QVERIFY(workspace && workspace->isSideBySide());
}

void InvoiceSettingsPageTest::logoLargerThanTheCapIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte over the cap is the smallest size that must be refused. The bytes are no image at
    // all, yet the notice expected is the one about size, so the size has to be checked before the
    // content is decoded.
    file.write(QByteArray(settings::InvoiceLogo::maxFileBytes + 1, '\0'));
    file.close();

    InvoiceServiceFixture f;
    Opened opened = open(f, path);
    QVERIFY(opened.page);
    opened.page->branding()->chooseLogoButton()->click();
    QTRY_COMPARE(opened.host->notice(), QStringLiteral("Logo može imati najviše 5 MB."));
    QVERIFY(!opened.page->draft()->value().branding.logo);
    opened.host->closeNotice();
    // Saving after the refusal shows that the rejected file was not kept aside and written with
    // the other settings.
    save(opened);
    QVERIFY(!stored(f).branding.logo);
}

void InvoiceSettingsPageTest::pdfLogoStoresItsFirstPageAsPng()
{
    QTemporaryDir dir;
    const QString path = writeTwoPagePdf(dir.filePath(QStringLiteral("logo.pdf")));
    InvoiceServiceFixture f;
    Opened opened = open(f, path);
    QVERIFY(opened.page);
    opened.page->branding()->chooseLogoButton()->click();
    // Reading and converting the file takes its own time after the click, so the test waits for
    // the logo to reach the draft. Saving earlier could store the settings without it.
    QTRY_VERIFY(opened.page->draft()->value().branding.logo.has_value());
    save(opened);

    const std::optional<settings::InvoiceLogo> logo = stored(f).branding.logo;
    QVERIFY(logo);
    // These eight bytes are the PNG signature, so the stored data is the converted image and not
    // the PDF that was picked.
    QVERIFY(logo->png.startsWith("\x89PNG\r\n\x1a\n"));
    QImage image;
    QVERIFY(image.loadFromData(logo->png, "PNG"));
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    // Pure red (255, 0, 0) passes and pure blue (0, 0, 255) fails both conditions, so this tells
    // the first page from the second. The margins allow for small colour shifts in rendering, and
    // the middle pixel stays clear of the page's edges.
    QVERIFY2(middle.red() > 200 && middle.blue() < 60, qPrintable(middle.name()));
}

void InvoiceSettingsPageTest::templateAddedTwiceIsStoredOnce()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    settings::InvoiceNoteTemplatesSection *notes = opened.page->notes();
    // Counted relative to the start, because a new company already has templates of its own.
    const int before = int(opened.page->draft()->value().noteTemplates().size());
    testsupport::typeInto(notes->newNote(), QStringLiteral("Plaćanje u roku od 8 dana."));
    notes->addButton()->click();
    QTRY_COMPARE(int(opened.page->draft()->value().noteTemplates().size()), before + 1);
    // The draft can grow before the section is ready again, so the second add waits for both.
    // Otherwise the second click could fall into the first operation.
    QTRY_VERIFY(!notes->isBusy());
    // The same sentence with spaces added in front, inside and at the end. It counts as a
    // duplicate only if texts are compared after outer spaces are trimmed and inner runs are
    // reduced to one.
    testsupport::typeInto(notes->newNote(), QStringLiteral("  Plaćanje   u roku od 8 dana. "));
    notes->addButton()->click();
    QTRY_COMPARE(opened.host->notice(), QStringLiteral("Napomena sa tim tekstom već postoji."));
    QCOMPARE(int(opened.page->draft()->value().noteTemplates().size()), before + 1);

    // Stored by addNote at once, and once; the page's save keeps it once.
    const auto count = [&f] {
        int n = 0;
        // Held in a named local so that the list stays alive for the whole loop, even if
        // noteTemplates() returns a reference into the settings.
        const settings::InvoiceSettings now = stored(f);
        for (const settings::InvoiceNoteTemplate &note : now.noteTemplates())
            n += note.text == QStringLiteral("Plaćanje u roku od 8 dana.") ? 1 : 0;
        return n;
    };
    QCOMPARE(count(), 1);
    opened.host->closeNotice();
    save(opened);
    QCOMPARE(count(), 1);
    // The repository refuses the second one too, were it asked.
    const auto again = waitForTask(f.workspace.container()
                                       .read(app::invoiceSettingsRepositoryProvider)
                                       ->addNote(QStringLiteral("Plaćanje u roku od 8 dana.")));
    // Adding an existing text is not an error for the repository: it answers with a template of
    // that text and leaves the stored list as it was.
    QCOMPARE(again.text, QStringLiteral("Plaćanje u roku od 8 dana."));
    QCOMPARE(count(), 1);
}

void InvoiceSettingsPageTest::templatesAreEditedTickedAndDeleted()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    // Copied before the edits, since the ids are needed later both to find the rows and to compare
    // with what was saved.
    const QList<settings::InvoiceNoteTemplate> templates = opened.page->draft()->value().noteTemplates();
    // A new company has the two legacy default templates.
    QCOMPARE(templates.size(), 2);
    // Each row's object name ends in its template's id, so a row is found by identity and not by
    // its place in the list.
    QWidget *first = opened.page->findChild<QWidget *>(QStringLiteral("invoiceNote-") + templates.at(0).id);
    QWidget *second = opened.page->findChild<QWidget *>(QStringLiteral("invoiceNote-") + templates.at(1).id);
    QVERIFY(first && second);
    // Typed with two spaces between the words and expected back with one, so saving normalises
    // edited texts as well as new ones.
    testsupport::typeInto(first->findChild<QLineEdit *>(QStringLiteral("invoiceNoteText")),
                          QStringLiteral("Prva  napomena"));
    first->findChild<QCheckBox *>(QStringLiteral("invoiceNoteDefault"))->setChecked(false);
    second->findChild<QPushButton *>(QStringLiteral("invoiceNoteDelete"))->click();
    // The row need not vanish within the click, so the test waits until the widget is gone before
    // it saves.
    QTRY_VERIFY(!opened.page->findChild<QWidget *>(QStringLiteral("invoiceNote-") + templates.at(1).id));
    save(opened);
    const QList<settings::InvoiceNoteTemplate> saved = stored(f).noteTemplates();
    QCOMPARE(saved.size(), 1);
    // The id is unchanged although text and tick both differ, so an edit updates the template in
    // place and does not replace it with a new one.
    QCOMPARE(saved.first().id, templates.at(0).id);
    QCOMPARE(saved.first().text, QStringLiteral("Prva napomena"));
    QVERIFY(!saved.first().isDefault);
}

void InvoiceSettingsPageTest::templateAddedElsewhereMeanwhileIsKept()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    settings::InvoiceNoteTemplatesSection *notes = opened.page->notes();
    // Added here, then deleted here: it stays deleted.
    testsupport::typeInto(notes->newNote(), QStringLiteral("Privremena napomena."));
    notes->addButton()->click();
    QTRY_COMPARE(opened.page->draft()->value().noteTemplates().size(), 3);
    // A new template goes to the end of the list, so the last of the three is the one just added.
    const QString temporaryId = opened.page->draft()->value().noteTemplates().last().id;
    opened.page->findChild<QWidget *>(QStringLiteral("invoiceNote-") + temporaryId)
        ->findChild<QPushButton *>(QStringLiteral("invoiceNoteDelete"))
        ->click();
    QTRY_COMPARE(opened.page->draft()->value().noteTemplates().size(), 2);
    // The editor's notes add one while the page is open.
    const auto repository = f.workspace.container().read(app::invoiceSettingsRepositoryProvider);
    // This goes straight to the repository, so the open page's draft knows nothing of the new
    // template.
    const settings::InvoiceNoteTemplate elsewhere =
        waitForTask(repository->addNote(QStringLiteral("Dodato u editoru.")));
    // The save has to merge. Writing the draft's two templates as they are would lose the one
    // added elsewhere, while keeping whatever is stored could bring the deleted one back. The
    // right result is the two from the start plus the new one, three in all.
    save(opened);
    QStringList texts;
    const settings::InvoiceSettings saved = stored(f);
    for (const settings::InvoiceNoteTemplate &note : saved.noteTemplates())
        texts << note.text;
    QVERIFY2(texts.contains(elsewhere.text), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(!texts.contains(QStringLiteral("Privremena napomena.")), qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(texts.size(), 3);
}

void InvoiceSettingsPageTest::limitBehaviourIsStoredByItsCode_data()
{
    // The label is what the user picks in the combo, and the code is what the database column must
    // hold for it.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("code");
    QTest::newRow("block") << QStringLiteral("Blokiraj") << QStringLiteral("block");
    QTest::newRow("confirmation") << QStringLiteral("Traži potvrdu") << QStringLiteral("require_confirmation");
    QTest::newRow("warn") << QStringLiteral("Upozori / dozvoli") << QStringLiteral("warn_allow");
}

void InvoiceSettingsPageTest::limitBehaviourIsStoredByItsCode()
{
    QFETCH(QString, label);
    QFETCH(QString, code);
    InvoiceServiceFixture f;
    // Start from the other behaviours, so each choice is a change.
    f.execute(QStringLiteral("UPDATE companies SET annual_limit_behavior = '%1', rolling_limit_behavior = '%1', "
                             "block_invoice_limit_exceeding = 0")
                  .arg(code == QLatin1String("warn_allow") ? QStringLiteral("require_confirmation")
                                                           : QStringLiteral("warn_allow")));
    // Opened only after the update, because the page takes its starting values from the company
    // when it loads.
    Opened opened = open(f);
    QVERIFY(opened.page);
    settings::InvoiceLimitsSection *limits = opened.page->limits();
    // findText() gives -1 for an unknown label, which would clear the combo, so a renamed entry is
    // caught by the text comparison below or by the stored codes.
    limits->annualBehavior()->setCurrentIndex(limits->annualBehavior()->findText(label));
    limits->rollingBehavior()->setCurrentIndex(limits->rollingBehavior()->findText(label));
    QCOMPARE(limits->annualBehavior()->currentText(), label);
    save(opened);
    const database::SqlRow row = f.rows(QStringLiteral("SELECT annual_limit_behavior, rolling_limit_behavior, "
                                                       "block_invoice_limit_exceeding FROM companies"))
                                     .first();
    QCOMPARE(row.text(QStringLiteral("annual_limit_behavior")), std::optional<QString>(code));
    QCOMPARE(row.text(QStringLiteral("rolling_limit_behavior")), std::optional<QString>(code));
    // The separate flag follows the chosen behaviour: 1 for block and 0 for the other two. It
    // starts at 0, so the block row proves that the save sets it.
    QCOMPARE(row.integer(QStringLiteral("block_invoice_limit_exceeding")),
             std::optional<qint64>(code == QLatin1String("block") ? 1 : 0));
}

void InvoiceSettingsPageTest::badLimitShowsTheValidationNotice()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    // A dot groups thousands and a comma starts the decimals. The third decimal has no place in an
    // amount kept in hundredths, so this entry must be refused and not rounded.
    testsupport::typeInto(opened.page->limits()->annualLimit(), QStringLiteral("6.000.000,001"));
    testsupport::typeInto(opened.page->limits()->rollingLimit(), QStringLiteral("8.500.000,00"));
    // Clicked directly, as the point here is the notice of a refused save. It has to name the bad
    // field and leave out the valid one.
    opened.page->saveButton()->click();
    QTRY_VERIFY(opened.host->notice().contains(QStringLiteral("Godišnji limit prometa (RSD)")));
    QVERIFY(!opened.host->notice().contains(QStringLiteral("Limit za 12 meseci")));
    // Nothing was written: the rolling limit typed beside the bad one is not stored either.
    QCOMPARE(stored(f).rollingTurnoverLimitMinor, qint64(800000000));
    opened.host->closeNotice();
    // Only the bad field is typed again. The rolling limit must still be in the form after the
    // refused save, because it is expected in the store below.
    testsupport::typeInto(opened.page->limits()->annualLimit(), QStringLiteral("6.500.000,00"));
    save(opened);
    QCOMPARE(stored(f).annualTurnoverLimitMinor, qint64(650000000));
    QCOMPARE(stored(f).rollingTurnoverLimitMinor, qint64(850000000));
}

void InvoiceSettingsPageTest::looksAreSavedInTheBranding()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    opened.page->branding()->paymentQr()->setChecked(false);
    settings::InvoiceTypographySection *type = opened.page->typography();
    using settings::InvoicePdfBlock;
    using settings::InvoiceTextSection;
    // On a list that is not editable, setCurrentText() selects the matching entry and does nothing
    // if there is none, so a missing font or weight shows up in the stored style.
    type->family(InvoiceTextSection::title)->setCurrentText(QStringLiteral("DejaVu Serif"));
    type->size(InvoiceTextSection::title)->setValue(18);
    type->weight(InvoiceTextSection::title)->setCurrentText(QStringLiteral("Podebljano"));
    // One negative whole number and one positive half, so that a lost sign, a dropped fraction or
    // swapped axes would show in the stored offset.
    type->offsetX(InvoicePdfBlock::qr)->setValue(-12);
    type->offsetY(InvoicePdfBlock::qr)->setValue(3.5);
    opened.page->limits()->kpoOrder()->setCurrentText(QStringLiteral("Po broju fakture"));
    save(opened);

    const settings::InvoiceSettings saved = stored(f);
    QVERIFY(!saved.branding.paymentQr);
    const settings::InvoiceTextStyle title = saved.branding.typography.styleOf(InvoiceTextSection::title);
    QCOMPARE(title.family, settings::InvoiceFontFamily::dejaVuSerif);
    QCOMPARE(title.sizePt, std::optional<double>(18.0));
    QCOMPARE(title.bold, std::optional<bool>(true));
    // A section nobody touched must still equal a default style, so the edits to the title do not
    // spill over to others.
    QVERIFY(saved.branding.typography.styleOf(InvoiceTextSection::items) == settings::InvoiceTextStyle());
    // The outer parentheses are needed because the preprocessor would take the comma inside the
    // braces as one between macro arguments.
    QCOMPARE(saved.branding.layout.offsetOf(InvoicePdfBlock::qr), (settings::InvoiceBlockOffset{-12.0, 3.5}));
    QCOMPARE(saved.kpoSortOrder, settings::KpoSortOrder(settings::KpoSortOrder::invoiceNumber));
}

void InvoiceSettingsPageTest::defaultPaymentTermIsChosenWithTheEditorsField_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("storedText");
    QTest::newRow("a day count") << QStringLiteral("30 dana") << QStringLiteral("30 dana");
    QTest::newRow("no deadline") << QStringLiteral("Nema") << QStringLiteral("Nema");
    // Valid as a default: each document then asks for its date.
    QTest::newRow("date to be picked") << QStringLiteral("Izabrati datum") << QStringLiteral("Izabrati datum");
}

void InvoiceSettingsPageTest::defaultPaymentTermIsChosenWithTheEditorsField()
{
    QFETCH(QString, entry);
    QFETCH(QString, storedText);
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    invoices::InvoicePaymentTermsField *field = opened.page->defaults()->paymentTerms();
    // The field is shared with the invoice editor, so its mode and label are checked first to be
    // those for a default. The starting choice is 15 dana, which makes each row a real change.
    QVERIFY(field->defaultsMode());
    QCOMPARE(field->labelText(), QStringLiteral("Podrazumevani rok plaćanja"));
    QCOMPARE(field->dropDown()->currentText(), QStringLiteral("15 dana"));
    const int index = field->dropDown()->findText(entry);
    QVERIFY(index >= 0);
    field->dropDown()->setCurrentIndex(index);
    // Qt emits activated only when a user picks an entry, not when code sets the index, so the
    // test sends it by hand to complete the pick.
    emit field->dropDown()->activated(index);
    QCOMPARE(field->dropDown()->currentText(), entry);
    QCOMPARE(opened.page->preview()->document()->paymentTerms, storedText);
    save(opened);
    QCOMPARE(opened.host->notice(), QStringLiteral("Podešavanja faktura su sačuvana."));
    QCOMPARE(stored(f).defaultPaymentTerms, storedText);
}

void InvoiceSettingsPageTest::agencyAndInvoiceSettingsKeepEachOthersFields_data()
{
    // Both orders are needed, because the form saved second is the one holding outdated values for
    // what the other has just changed.
    QTest::addColumn<bool>("invoiceSettingsFirst");
    QTest::newRow("invoice settings saved first") << true;
    QTest::newRow("agency saved first") << false;
}

void InvoiceSettingsPageTest::agencyAndInvoiceSettingsKeepEachOthersFields()
{
    QFETCH(bool, invoiceSettingsFirst);
    InvoiceServiceFixture f;
    // Set before either page loads, so both start from the same company. Neither form edits the
    // address, which must come through both saves unchanged.
    f.execute(QStringLiteral("UPDATE companies SET name = 'Stari naziv', tax_id = '100200300', "
                             "registration_number = '60012345', address = 'Ulica 1', city = 'Beograd', "
                             "setup_completed = 1"));
    Opened opened = open(f);
    QVERIFY(opened.page);
    // The agency form open beside it, both loaded before either is saved.
    settings::AgencyFormPage *agency = nullptr;
    opened.host->navigator()->pushRoute(
        app::navigation::RouteSpec::page([&agency] { return agency = new settings::AgencyFormPage(false); }));
    QTRY_VERIFY(agency && agency->isLoaded());
    settings::lineEditOf(agency->field(QStringLiteral("name")))->setText(QStringLiteral("Novi naziv"));
    testsupport::typeInto(opened.page->numbering()->prefix(), QStringLiteral("NOV"));

    const auto saveInvoiceSettings = [&opened] {
        // Called on the page and awaited, as the agency form now lies on top of it.
        waitForTask(opened.page->save());
        QVERIFY(!opened.page->isBusy());
    };
    const auto saveAgency = [agency] { waitForTask(agency->save()); };
    if (invoiceSettingsFirst) {
        saveInvoiceSettings();
        saveAgency();
    } else {
        saveAgency();
        saveInvoiceSettings();
    }
    const settings::InvoiceSettings saved = stored(f);
    // With the agency saved first, the invoice page still holds Stari naziv from its own load.
    // Writing back all it had loaded would undo the new name, so each save must leave the other's
    // fields alone.
    QCOMPARE(saved.name, QStringLiteral("Novi naziv"));
    QCOMPARE(saved.numberFormat.label(), QStringLiteral("NOV"));
    QCOMPARE(saved.address, std::optional<QString>(QStringLiteral("Ulica 1")));
}

void InvoiceSettingsPageTest::wheelOverAFieldScrollsThePage()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    auto *scroll = opened.page->findChild<QScrollArea *>(QStringLiteral("document-form-scroll"));
    QVERIFY(scroll);
    QList<QWidget *> fields;
    for (QComboBox *combo : opened.page->findChildren<QComboBox *>())
        fields << combo;
    for (QAbstractSpinBox *spin : opened.page->findChildren<QAbstractSpinBox *>())
        fields << spin;
    // Guards against a loop over nothing: if the lookups found hardly any fields, the checks below
    // would pass without testing much.
    QVERIFY(fields.size() > 10);
    // Focus is moved off the fields, so the turns below meet fields that merely lie under the
    // pointer.
    opened.page->saveButton()->setFocus(Qt::OtherFocusReason);
    // QAbstractSpinBox covers whole and decimal spin boxes alike, so everything that is not a
    // combo can be read through it.
    const auto valueOf = [](QWidget *field) {
        if (auto *combo = qobject_cast<QComboBox *>(field))
            return combo->currentText();
        return qobject_cast<QAbstractSpinBox *>(field)->text();
    };
    int scrolled = 0;
    for (QWidget *field : fields) {
        if (!field->isVisibleTo(scroll))
            continue;
        // The margin of a third of the viewport keeps the field away from the upper and lower
        // edges where the form's length allows it.
        scroll->ensureWidgetVisible(field, 0, scroll->viewport()->height() / 3);
        const QString before = valueOf(field);
        const int top = scroll->verticalScrollBar()->value();
        // The direction depends on the position, because a scroll bar at 0 cannot go further up.
        // Turning away from that end leaves room for the page to move.
        testsupport::turnWheel(field, top > 0 ? 1 : -1);
        QVERIFY2(valueOf(field) == before, qPrintable(field->objectName() + QStringLiteral(" changed")));
        // Moves are counted and not demanded of each field. The firm rule is that no value
        // changes, and one scroll is enough to show that the wheel reaches the page.
        scrolled += scroll->verticalScrollBar()->value() != top ? 1 : 0;
    }
    QVERIFY(scrolled > 0);
}

void InvoiceSettingsPageTest::backAsksBeforeDroppingEdits_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("storedPrefix");
    // Staying and discarding both leave the stored prefix empty. They differ in whether the page
    // closes, and only the save row does both: it closes the page and stores the prefix.
    QTest::newRow("stay") << QStringLiteral("draftLeaveStay") << false << QString();
    QTest::newRow("discard") << QStringLiteral("draftLeaveDiscard") << true << QString();
    QTest::newRow("save") << QStringLiteral("draftLeaveSave") << true << QStringLiteral("INV");
}

void InvoiceSettingsPageTest::backAsksBeforeDroppingEdits()
{
    QFETCH(QString, answer);
    QFETCH(bool, left);
    QFETCH(QString, storedPrefix);
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    InvoiceSettingsPage *page = pushed(opened);
    QVERIFY(page);
    // Checked before typing, since filling the form on load must not count as an edit.
    QVERIFY(!page->hasUnsavedChanges());
    testsupport::typeInto(page->numbering()->prefix(), QStringLiteral("INV"));
    QVERIFY(page->hasUnsavedChanges());

    backOf(page)->click();
    QTRY_VERIFY(opened.host->find<QPushButton>(QStringLiteral("draftLeaveStay")));
    QCOMPARE(opened.host->find<QPushButton>(QStringLiteral("draftLeaveSave"))->text(), QStringLiteral("Sačuvaj"));
    // The question is a route of its own: first page, second page and dialog make three. Staying
    // closes the dialog alone and leaves two, while discarding or saving closes the second page as
    // well and leaves one.
    QCOMPARE(opened.host->navigator()->routes().size(), 3);
    opened.host->find<QPushButton>(answer)->click();
    QTRY_COMPARE(opened.host->navigator()->routes().size(), left ? 1 : 2);
    // The count is taken again after a short pause, to catch a route that is popped late, such as
    // a page that leaves although the answer was to stay.
    QTest::qWait(50);
    QCOMPARE(opened.host->navigator()->routes().size(), left ? 1 : 2);
    // The page is looked at only when it stayed, because leaving may already have destroyed it.
    if (!left)
        QCOMPARE(page->numbering()->prefix()->text(), QStringLiteral("INV"));
    QCOMPARE(stored(f).numberFormat.label(), storedPrefix);
}

void InvoiceSettingsPageTest::backWithoutEditsLeavesAtOnce()
{
    InvoiceServiceFixture f;
    Opened opened = open(f);
    QVERIFY(opened.page);
    InvoiceSettingsPage *page = pushed(opened);
    QVERIFY(page);
    // An edit saved is no edit any more.
    testsupport::typeInto(page->numbering()->prefix(), QStringLiteral("INV"));
    // The save makes the typed prefix the new baseline for unsaved changes, so the way back is
    // free although the text differs from what was loaded.
    QVERIFY(waitForTask(page->save()));
    QVERIFY(!page->hasUnsavedChanges());
    backOf(page)->click();
    QTRY_COMPARE(opened.host->navigator()->routes().size(), 1);
    QVERIFY(!opened.host->find<QPushButton>(QStringLiteral("draftLeaveStay")));
}

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
KORVIK_TEST_MAIN(InvoiceSettingsPageTest)
#include "invoice_settings_page_test.moc"
