// The documents the generator writes, checked by the validators SEF's rules are published as:
// the UBL 2.1 schema (xmllint), the Serbian national rules and the generic EN 16931 rules
// (Saxon-HE over the compiled Schematron). The two refused probes run through the same
// harness, so a harness that lets everything through cannot go unnoticed.

#include "features/invoices/domain/sef/sef_ubl_invoice_generator.h"
#include "features/invoices/domain/sef_money_math.h"
#include "sef_invoice_fixtures.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

const QString baseCustomization = QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2022");
// Built from the constant above, so it has to stay below it: globals of one source file are
// initialised in the order they are written.
const QString extensionCustomization = baseCustomization + QStringLiteral("#conformant#urn:mfin.gov.rs:srbdtext:2022");
// A fixed path, checked in runHarness(); where it does not exist the test fails with the package
// to install.
const QString saxonJar = QStringLiteral("/usr/share/java/Saxon-HE.jar");

// RSR-02 of the shipped national rules tests the extension element's own text instead of the
// CustomizationID, so it fails every document with the extension; the CustomizationID is
// checked here instead.
const QStringList ignoredNational{QStringLiteral("RSR-02")};
// The generic rules know neither the Serbian tax category and exemption codes nor the
// national extension, whose nested totals they read as the document's own.
const QStringList ignoredGeneric{QStringLiteral("BR-CL-17"), QStringLiteral("BR-CL-18"), QStringLiteral("BR-CL-22")};
// Added to the generic list only for a document that holds the extension, so the same rules still
// count for the others.
const QStringList ignoredGenericWithExtension{QStringLiteral("BR-12"), QStringLiteral("BR-CO-10"),
                                              QStringLiteral("BR-CO-13"), QStringLiteral("UBL-CR-001")};

QString validatorPath(const QString &relative)
{
    return testsupport::fixturePath(QStringLiteral("sef/validators/") + relative);
}

// Gives a real PDF whose content depends on the page count, so attachments with different counts
// have different bytes and hashes.
QByteArray smallPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned; the
        // document is only complete once they are closed.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit is one point. It is set before painting begins, so the
        // coordinates below apply to every page.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a page of its own, so three pages need two calls.
            if (page > 0)
                writer.newPage();
            painter.drawRect(20, 20 + page * 10, 200, 100);
        }
    }
    return bytes;
}

// The street addresses are the fields whose absence only warns; the generator has to write a
// document that passes without them as well.
InvoiceDetails plainInvoice()
{
    InvoiceDetails details = ordinarySefInvoice();
    details.invoice.issuerAddress.reset();
    details.invoice.clientAddress.reset();
    return details;
}

// Fills the optional fields the other documents leave empty, so that their elements are also
// checked for place and form.
InvoiceDetails invoiceWithEveryOption()
{
    InvoiceDetails details = ordinarySefInvoice();
    details.invoice.note = QStringLiteral("Plaćanje u roku od 15 dana.");
    details.invoice.sefOrderReference = QStringLiteral("PO-2025-17");
    details.invoice.issuerEmail = QStringLiteral("preduzetnik@example.rs");
    details.invoice.clientEmail = QStringLiteral("kupac@example.rs");
    details.invoice.paymentAccount = QStringLiteral("160-0000000000001-11");
    // The three files differ in page count, and their names bring in an upper-case extension and a
    // name with a space.
    return withAttachments(details, {pdfPayload(QStringLiteral("PDF-7d0c3b4e-8f2a-4c61-9b1e-2a5f6d7e8c90"),
                                                QStringLiteral("Ugovor.pdf"), smallPdf(1)),
                                     pdfPayload(QStringLiteral("PDF-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"),
                                                QStringLiteral("Ponuda.PDF"), smallPdf(2)),
                                     pdfPayload(QStringLiteral("PDF-9f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f"),
                                                QStringLiteral("Specifikacija radova.pdf"), smallPdf(3))});
}

// Covers prices stored in para only, over many lines with fractional quantities, where rounding
// has to give the same amounts in the items and in the document.
InvoiceDetails fiftyLinesInPara()
{
    InvoiceDetails details = ordinarySefInvoice();
    details.items.clear();
    qint64 total = 0;
    for (int i = 1; i <= 50; ++i) {
        // Quantities run from 0.250 to 12.500. Price and total are passed as 0 and filled in
        // below.
        database::InvoiceItem item = sefItem(QStringLiteral("Stavka %1").arg(i), 250 * i, 0, 0, i);
        // sefItem() has stored a price of 0 here; left in place, it would stand beside the para
        // price as a second, different price.
        item.unitPriceTenThousandths.reset();
        item.unitPriceMinor = 1000 + 37 * i;
        item.sefUnitCode = i % 2 == 0 ? QStringLiteral("HUR") : QStringLiteral("KGM");
        item.totalAmountMinor = SefMoneyMath::lineAmountMinor(item.quantityMilli, item.unitPriceMinor * 100);
        total += item.totalAmountMinor;
        details.items.append(item);
    }
    // Has to be the sum of the rounded lines. Rounding one overall product instead could differ
    // from it, and the validator compares with the sum.
    details.invoice.totalAmountMinor = total;
    return details;
}

// Puts quotes, ampersands, angle brackets and Cyrillic letters into names, address, note and
// description, so a text written without escaping breaks the XML or changes it.
InvoiceDetails textsThatNeedEscaping()
{
    InvoiceDetails details = ordinarySefInvoice();
    details.invoice.issuerName = QStringLiteral("Đorđe Šćepanović PR \"Čačak & Žabljak\"");
    // The long forms are used here: 13 digits after the RS prefix for the seller, and 13 digits
    // for both numbers of the buyer.
    details.invoice.issuerTaxId = QStringLiteral("RS1011347020001");
    details.invoice.clientName = QStringLiteral("<Kupac> & 'sinovi' d.o.o.");
    details.invoice.clientTaxId = QStringLiteral("1110324400002");
    details.invoice.clientRegistrationNumber = QStringLiteral("8765432100001");
    details.invoice.clientAddress = QStringLiteral("Bulevar \"Mihajla Pupina\" 10 & 12");
    details.invoice.note = QStringLiteral("Uslov: iznos < 1.000 & rok > 5 dana; \"hitno\"");
    details.items[0].description = QStringLiteral("Izrada <softvera> & održavanje \"ćirilica: љубав\"");
    return details;
}

struct Finding
{
    QString id;
    bool fatal = false;
};

// The failed assertions of one SVRL report.
QList<Finding> readReport(const QString &path)
{
    QFile file(path);
    // A report that was never written counts as a fatal finding; an empty list would make the
    // document pass.
    if (!file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("no report"), true}};
    QList<Finding> findings;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // name() leaves out the namespace prefix, so the prefix used in the report does not
        // matter.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("failed-assert")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            // Everything not marked as a warning is fatal, including an assertion without a flag,
            // so an unknown flag cannot hide a failure.
            findings.append({attributes.value(QLatin1String("id")).toString(),
                             attributes.value(QLatin1String("flag")) != QLatin1String("warning")});
        }
    }
    // The loop also ends at a parse error. Findings read up to there are kept, and this one makes
    // sure that a cut-off report fails.
    if (reader.hasError())
        findings.append({QStringLiteral("unreadable report"), true});
    return findings;
}

// Sets *hasExtension to true but never to false, so the caller has to start it at false. An
// unreadable file gives an empty text, which equals neither expected value and is then reported.
QString customizationId(const QString &path, bool *hasExtension)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString found;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Compares the name with its prefix, so it works only for documents that use the prefixes
        // sbt and cbc.
        if (reader.qualifiedName() == QLatin1String("sbt:SrbDtExt"))
            *hasExtension = true;
        else if (reader.qualifiedName() == QLatin1String("cbc:CustomizationID"))
            found = reader.readElementText();
    }
    return found;
}

// Runs a tool and gives its failure as a sentence, empty when it succeeded.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 240000)
{
    QProcess process;
    // Joins both output channels, so the message below holds what the tool wrote to either of
    // them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started; errorString() tells the two apart. A
    // process still running is killed when the QProcess object goes out of scope.
    if (!process.waitForFinished(timeoutMs))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    // The exit code means nothing after a crash, so the status is checked as well. Only the last
    // 2000 bytes are kept.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll().right(2000));
    return {};
}

// Every check each document of the folder failed: "XSD", "CustomizationID", "SRBDT <rule>"
// and "EN 16931 <rule>" for each fatal finding not explained above. Empty means it passes.
QHash<QString, QStringList> runHarness(const QString &folder, QString *toolFailure)
{
    // A missing tool is reported as a failure and not skipped, since a skipped run would look like
    // documents that pass.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    if (xmllint.isEmpty()) {
        *toolFailure = QStringLiteral("xmllint is missing: install the package libxml2-utils (scripts/install-deps).");
        return {};
    }
    if (java.isEmpty()) {
        *toolFailure =
            QStringLiteral("java is missing: install the package default-jre-headless (scripts/install-deps).");
        return {};
    }
    if (!QFile::exists(saxonJar)) {
        *toolFailure =
            QStringLiteral("Saxon-HE is missing: install the package libsaxonhe-java (scripts/install-deps).");
        return {};
    }

    // Only names ending in .xml are checked; a file with another ending would get no verdict.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    QHash<QString, QStringList> verdicts;
    const QString schema = validatorPath(QStringLiteral("ubl-2.1/xsdrt/maindoc/UBL-Invoice-2.1.xsd"));
    for (const QString &name : files) {
        const QString path = QDir(folder).filePath(name);
        // Creates the entry even when nothing fails. The reference is used only within this round,
        // before the next name is inserted.
        QStringList &reasons = verdicts[name];
        // Only the fact of the failure is recorded; the text from xmllint is dropped.
        if (!run(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, path}).isEmpty())
            reasons << QStringLiteral("XSD");
        bool hasExtension = false;
        const QString declared = customizationId(path, &hasExtension);
        // Works both ways: a document with the extension has to declare the longer identifier, and
        // one without it the shorter.
        if (declared != (hasExtension ? extensionCustomization : baseCustomization))
            reasons << QStringLiteral("CustomizationID");
    }

    struct Stylesheet
    {
        QString label;
        QString path;
        QString output;
    };
    // The reports go into folders beside the documents, not inside, because the whole folder is
    // handed to Saxon as input. For ".../documents" the first one is ".../srbdt".
    const QList<Stylesheet> stylesheets{
        {QStringLiteral("SRBDT"), validatorPath(QStringLiteral("srbdt/srbdt/xslt/EN16931-UBL-srbdt-validation.xslt")),
         QDir::cleanPath(folder + QStringLiteral("/../srbdt"))},
        {QStringLiteral("EN 16931"), validatorPath(QStringLiteral("en16931-ubl/xslt/EN16931-UBL-validation.xslt")),
         QDir::cleanPath(folder + QStringLiteral("/../en16931"))}};
    for (const Stylesheet &stylesheet : stylesheets) {
        // One JVM start for the whole folder.
        QDir().mkpath(stylesheet.output);
        // Source and output are both folders here. The loop below looks for each report under the
        // file name of its document.
        const QString failure = run(java, {QStringLiteral("-cp"), saxonJar, QStringLiteral("net.sf.saxon.Transform"),
                                           QStringLiteral("-s:") + folder, QStringLiteral("-xsl:") + stylesheet.path,
                                           QStringLiteral("-o:") + stylesheet.output});
        if (!failure.isEmpty()) {
            *toolFailure = failure;
            // The verdicts gathered so far are dropped, so an empty result means nothing until the
            // caller has looked at toolFailure.
            return {};
        }
        for (const QString &name : files) {
            bool hasExtension = false;
            // Called only for the flag; the identifier was already checked in the first loop.
            customizationId(QDir(folder).filePath(name), &hasExtension);
            QStringList ignored = stylesheet.label == QLatin1String("SRBDT") ? ignoredNational : ignoredGeneric;
            if (stylesheet.label != QLatin1String("SRBDT") && hasExtension)
                ignored += ignoredGenericWithExtension;
            // Each failed assertion adds an entry, so a rule that fails twice in a document is
            // listed twice.
            for (const Finding &finding : readReport(QDir(stylesheet.output).filePath(name)))
                if (finding.fatal && !ignored.contains(finding.id))
                    verdicts[name] << stylesheet.label + QLatin1Char(' ') + finding.id;
        }
    }
    return verdicts;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A partial write counts as a failure, so a cut-off document is not taken for one the
    // generator wrote badly.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class SefNationalRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedDocumentsPassAndRefusedProbesFail()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // A subfolder is needed because runHarness() writes its reports beside it; with the
        // temporary folder itself they would land outside and not be removed with it.
        const QString folder = temporary.filePath(QStringLiteral("documents"));
        QVERIFY(QDir().mkpath(folder));

        // The file name is also the key to the verdict. It has to end in .xml, or no check runs
        // and the missing verdict reads as a pass.
        const QList<std::pair<QString, InvoiceDetails>> documents{
            {QStringLiteral("ordinary-invoice.xml"), plainInvoice()},
            {QStringLiteral("advance-invoice.xml"), advanceSefInvoice()},
            {QStringLiteral("final-invoice-after-advances.xml"), finalSefInvoice()},
            {QStringLiteral("every-option.xml"), invoiceWithEveryOption()},
            {QStringLiteral("fifty-lines-in-para.xml"), fiftyLinesInPara()},
            {QStringLiteral("escaped-texts.xml"), textsThatNeedEscaping()},
        };
        for (const auto &[name, details] : documents) {
            const SefUblGenerationResult result = SefUblInvoiceGenerator().generate(details);
            // The generator gives no XML for a document it refuses, so this stops the test with
            // the name before any tool is started.
            QVERIFY2(result.xml.has_value(), qPrintable(name));
            QVERIFY(writeFile(QDir(folder).filePath(name), result.xml->toUtf8()));
        }
        // The refused pair has to fail and the adjusted pair has to pass, in the same run as the
        // generated documents. Together they show that the harness tells good from bad and does
        // not simply reject everything.
        const QStringList probes{
            QStringLiteral("refused-invoice-ss.xml"), QStringLiteral("refused-final-with-advances.xml"),
            QStringLiteral("adjusted-invoice-ss.xml"), QStringLiteral("adjusted-final-with-advances.xml")};
        for (const QString &probe : probes)
            QVERIFY(QFile::copy(validatorPath(QStringLiteral("probes/") + probe), QDir(folder).filePath(probe)));

        QString toolFailure;
        const QHash<QString, QStringList> verdicts = runHarness(folder, &toolFailure);
        // Has to come before any verdict is read: after a tool failure the hash is empty, and
        // value() would return an empty list for every name.
        if (!toolFailure.isEmpty())
            QFAIL(qPrintable(toolFailure));

        for (const auto &[name, details] : documents)
            QVERIFY2(verdicts.value(name).isEmpty(),
                     qPrintable(name + QStringLiteral(": ") + verdicts.value(name).join(QStringLiteral(", "))));
        QCOMPARE(verdicts.value(QStringLiteral("adjusted-invoice-ss.xml")), QStringList());
        QCOMPARE(verdicts.value(QStringLiteral("adjusted-final-with-advances.xml")), QStringList());
        // Exactly this one finding is expected; an additional one would mean that a rule is no
        // longer ignored or that the validators behave differently.
        QCOMPARE(verdicts.value(QStringLiteral("refused-invoice-ss.xml")), QStringList{QStringLiteral("SRBDT RSR-05")});
        QStringList refusedFinal = verdicts.value(QStringLiteral("refused-final-with-advances.xml"));
        // Sorting makes the comparison independent of the order in which the checks ran and the
        // reports list their findings.
        refusedFinal.sort();
        // UBL-DT-01 is expected twice from each rule set, since every failed assertion counts. No
        // "XSD" entry is expected, so this probe has to satisfy the schema and fail only on the
        // rules above it.
        const QStringList expectedFinal{QStringLiteral("CustomizationID"),    QStringLiteral("EN 16931 UBL-DT-01"),
                                        QStringLiteral("EN 16931 UBL-DT-01"), QStringLiteral("SRBDT RSR-05"),
                                        QStringLiteral("SRBDT UBL-DT-01"),    QStringLiteral("SRBDT UBL-DT-01")};
        QCOMPARE(refusedFinal, expectedFinal);
    }
};

// Needs a QGuiApplication rather than a core one, because smallPdf() paints with QPainter.
KORVIK_TEST_MAIN_IMPL(SefNationalRulesTest, QGuiApplication)
#include "sef_national_rules_test.moc"
