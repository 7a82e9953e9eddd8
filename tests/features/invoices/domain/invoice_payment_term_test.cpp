/*
 * Checks how an invoice payment term is read from text and stored dates, turned back into a due
 * date and label, and offered as a pick list. Most tests are a pair: a _data slot fills a table of
 * rows and the slot of the same name runs once per row, fetching columns by the names given there.
 * Text is read along two paths, as a default on its own and as a stored value weighed against the
 * issue and due dates. The label test ties them together by feeding a stored label back in as a
 * default.
 */
#include "test_main.h"

#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_payment_term.h"

#include <QTest>

using korvik::DateTime;
using korvik::invoices::InvoicePaymentTerm;
using korvik::invoices::invoicePaymentTermEntries;
using korvik::invoices::InvoicePaymentTermEntry;
using korvik::invoices::invoicePaymentTermEntryIndex;
using korvik::invoices::invoicePaymentTermPickLabel;

namespace QTest {
// QCOMPARE calls this to print a term when a comparison fails. Qt Test releases the result with
// delete[], so it has to be a fresh copy from qstrdup and not a pointer into the temporary label.
template <> char *toString(const InvoicePaymentTerm &term)
{
    return qstrdup(qPrintable(term.storageLabel()));
}
} // namespace QTest

namespace {

// Reduces the entries to their labels so that one QCOMPARE checks both content and order.
QStringList labelsOf(const QList<InvoicePaymentTermEntry> &entries)
{
    QStringList labels;
    for (const InvoicePaymentTermEntry &entry : entries)
        labels << entry.label;
    return labels;
}

} // namespace

class InvoicePaymentTermTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Blank text or a lone dash or slash means no deadline, while text that can't be understood
    // leaves the term still to be picked. Neither throws.
    void fromDefault_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<InvoicePaymentTerm>("expected");
        QTest::newRow("days in capitals with blanks") << "  30 DANA " << InvoicePaymentTerm::ofDays(30);
        QTest::newRow("several blanks inside") << "  15   DANA " << InvoicePaymentTerm::ofDays(15);
        QTest::newRow("the longest term") << "3650 dana" << InvoicePaymentTerm::ofDays(3650);
        // 3650 days is the last accepted value, so one more falls back to unset and is not cut
        // down to the limit.
        QTest::newRow("past the longest term") << "3651 dana" << InvoicePaymentTerm::unset();
        // Twenty digits don't fit in a 64-bit integer, so this row guards against overflow turning
        // into a valid number of days.
        QTest::newRow("a huge number") << "99999999999999999999 dana" << InvoicePaymentTerm::unset();
        QTest::newRow("no blank before dana") << "15dana" << InvoicePaymentTerm::unset();
        QTest::newRow("a word") << "Odmah" << InvoicePaymentTerm::unset();
        QTest::newRow("pick a date") << "Izabrati datum" << InvoicePaymentTerm::unset();
        QTest::newRow("empty") << "" << InvoicePaymentTerm::none();
        QTest::newRow("blanks") << "   " << InvoicePaymentTerm::none();
        QTest::newRow("slash") << "/" << InvoicePaymentTerm::none();
        QTest::newRow("hyphen") << " - " << InvoicePaymentTerm::none();
        QTest::newRow("em dash") << "—" << InvoicePaymentTerm::none();
        QTest::newRow("Nema") << "Nema" << InvoicePaymentTerm::none();
        // Case is ignored for "dana" but not for "Nema", so the same word in lower case is unknown
        // text.
        QTest::newRow("nema in lower case is no keyword") << "nema" << InvoicePaymentTerm::unset();
        // Zero is the lower end of the valid range, not a sign of missing input.
        QTest::newRow("zero days") << "0 dana" << InvoicePaymentTerm::ofDays(0);
    }
    void fromDefault()
    {
        QFETCH(QString, text);
        QFETCH(InvoicePaymentTerm, expected);
        QCOMPARE(InvoicePaymentTerm::fromDefault(text), expected);
    }

    // A number of days is kept only if issue date plus days gives the stored due date. Otherwise
    // the due date wins and becomes a manual term.
    void fromStored_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<InvoicePaymentTerm>("expected");
        const QDate jan31(2025, 1, 31);
        // 31 January plus 15 days is 15 February, so the text and the dates agree.
        QTest::newRow("days that match the due date")
            << "15 dana" << jan31 << QDate(2025, 2, 15) << InvoicePaymentTerm::ofDays(15);
        QTest::newRow("days that no longer match")
            << "15 dana" << jan31 << QDate(2025, 2, 16) << InvoicePaymentTerm::manual(QDate(2025, 2, 16));
        QTest::newRow("blanks and capitals around")
            << "  15  DANA  " << jan31 << QDate(2025, 2, 15) << InvoicePaymentTerm::ofDays(15);
        // The same hyphen read as a default means no deadline, but here a due date exists and is
        // kept.
        QTest::newRow("a hyphen is a manual date")
            << "-" << jan31 << QDate(2025, 3, 1) << InvoicePaymentTerm::manual(QDate(2025, 3, 1));
        // The two keywords are decided by the text alone, although this row and the next also
        // carry a due date.
        QTest::newRow("Nema") << " Nema " << jan31 << QDate(2025, 1, 31) << InvoicePaymentTerm::none();
        QTest::newRow("pick a date") << "Izabrati datum" << jan31 << QDate(2025, 1, 31) << InvoicePaymentTerm::unset();
        // The dates do agree with 4000 days, but that is above the 3650 limit, so the term
        // survives only as a manual date.
        QTest::newRow("past the longest term")
            << "4000 dana" << jan31 << jan31.addDays(4000) << InvoicePaymentTerm::manual(jan31.addDays(4000));
        QTest::newRow("across the year end")
            << "30 dana" << QDate(2025, 12, 15) << QDate(2026, 1, 14) << InvoicePaymentTerm::ofDays(30);
    }
    void fromStored()
    {
        QFETCH(QString, terms);
        QFETCH(QDate, issue);
        QFETCH(QDate, due);
        QFETCH(InvoicePaymentTerm, expected);
        // Stored as local midnight and as a time later in the day: the calendar day decides.
        QCOMPARE(InvoicePaymentTerm::fromStored(DateTime::startOfDay(due), DateTime::startOfDay(issue), terms),
                 expected);
        // From 31 January 09:00 to 15 February 23:30 is 15 days and 14.5 hours, which must still
        // count as 15 days.
        QCOMPARE(InvoicePaymentTerm::fromStored(DateTime::local(due.year(), due.month(), due.day(), 23, 30),
                                                DateTime::local(issue.year(), issue.month(), issue.day(), 9), terms),
                 expected);
    }

    // With no due date to confirm them, the stored days are not trusted, while "Nema" needs no
    // date and keeps its meaning.
    void fromStoredWithoutADueDateIsStillToBePicked()
    {
        const DateTime issue = DateTime::startOfDay(QDate(2025, 1, 31));
        QCOMPARE(InvoicePaymentTerm::fromStored(std::nullopt, issue, QStringLiteral("15 dana")),
                 InvoicePaymentTerm::unset());
        QCOMPARE(InvoicePaymentTerm::fromStored(std::nullopt, issue, QStringLiteral("Nema")),
                 InvoicePaymentTerm::none());
    }

    void dueDateAndStorageLabel_data()
    {
        QTest::addColumn<InvoicePaymentTerm>("term");
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QString>("label");
        // An invalid QDate in the due column stands for no due date, and the test turns it into
        // nullopt before comparing.
        QTest::newRow("none") << InvoicePaymentTerm::none() << QDate(2025, 3, 1) << QDate() << "Nema";
        QTest::newRow("unset") << InvoicePaymentTerm::unset() << QDate(2025, 3, 1) << QDate() << "Izabrati datum";
        QTest::newRow("45 days") << InvoicePaymentTerm::ofDays(45) << QDate(2025, 3, 1) << QDate(2025, 4, 15)
                                 << "45 dana";
        QTest::newRow("30 days into the next year")
            << InvoicePaymentTerm::ofDays(30) << QDate(2025, 12, 15) << QDate(2026, 1, 14) << "30 dana";
        QTest::newRow("over a leap day") << InvoicePaymentTerm::ofDays(1) << QDate(2024, 2, 28) << QDate(2024, 2, 29)
                                         << "1 dana";
        // A manual term ignores the issue date, here more than a year earlier, and its label is
        // the date itself with a closing dot.
        QTest::newRow("manual") << InvoicePaymentTerm::manual(QDate(2026, 3, 5)) << QDate(2025, 1, 1)
                                << QDate(2026, 3, 5) << "05.03.2026.";
    }
    void dueDateAndStorageLabel()
    {
        QFETCH(InvoicePaymentTerm, term);
        QFETCH(QDate, issue);
        QFETCH(QDate, due);
        QFETCH(QString, label);
        QCOMPARE(term.dueDate(issue), due.isValid() ? std::optional<QDate>(due) : std::nullopt);
        QCOMPARE(term.storageLabel(), label);
        // What is stored reads back as the same term as a default (a manual date excepted).
        if (!term.isManual())
            QCOMPARE(InvoicePaymentTerm::fromDefault(label), term);
    }

    // Building a term directly from a bad number throws, unlike reading "3651 dana" as a default,
    // which quietly gives unset.
    void daysOutsideTheRangeAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, InvoicePaymentTerm::ofDays(-1));
        QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, InvoicePaymentTerm::ofDays(3651));
    }

    // The basic list has nine entries: "Nema" at index 0, seven presets at 1 to 7 and the date
    // picker at 8.
    void entries_data()
    {
        QTest::addColumn<InvoicePaymentTerm>("term");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("pickLabel");
        const QStringList presets{"3 dana", "7 dana", "15 dana", "30 dana", "45 dana", "60 dana", "90 dana"};
        // A length that is no preset is put straight after "Nema" and not sorted by days, so 10
        // comes before 3 and every preset moves down by one.
        QTest::newRow("10 days adds its own entry")
            << InvoicePaymentTerm::ofDays(10)
            << (QStringList{"Nema", "10 dana"} + presets + QStringList{"Izabrati datum"}) << 1 << "Izabrati datum";
        QTest::newRow("15 days is a preset")
            << InvoicePaymentTerm::ofDays(15) << (QStringList{"Nema"} + presets + QStringList{"Izabrati datum"}) << 3
            << "Izabrati datum";
        QTest::newRow("none") << InvoicePaymentTerm::none()
                              << (QStringList{"Nema"} + presets + QStringList{"Izabrati datum"}) << 0
                              << "Izabrati datum";
        QTest::newRow("unset chooses the last")
            << InvoicePaymentTerm::unset() << (QStringList{"Nema"} + presets + QStringList{"Izabrati datum"}) << 8
            << "Izabrati datum";
        // The entry keeps its general label. The chosen date appears only in the separate pick
        // label.
        QTest::newRow("a manual date shows on the last")
            << InvoicePaymentTerm::manual(QDate(2026, 3, 5))
            << (QStringList{"Nema"} + presets + QStringList{"Izabrati datum"}) << 8 << "05.03.2026.";
    }
    void entries()
    {
        QFETCH(InvoicePaymentTerm, term);
        QFETCH(QStringList, labels);
        QFETCH(int, chosen);
        QFETCH(QString, pickLabel);
        const QList<InvoicePaymentTermEntry> entries = invoicePaymentTermEntries(term);
        QCOMPARE(labelsOf(entries), labels);
        // The ends of the list are fixed by value as well as by label, whichever term is chosen.
        QCOMPARE(entries.first().value, InvoicePaymentTerm::noDeadlineDays);
        QCOMPARE(entries.last().value, InvoicePaymentTermEntry::pickDateValue);
        // QCOMPARE wants both sides of the same type, hence the cast from the int column.
        QCOMPARE(invoicePaymentTermEntryIndex(entries, term), qsizetype(chosen));
        QCOMPARE(invoicePaymentTermPickLabel(term), pickLabel);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoicePaymentTermTest)
#include "invoice_payment_term_test.moc"
