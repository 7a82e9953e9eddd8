/*
 * Pins down how an answer to a SEF send is read and worded for the user. A rejection is taken
 * either straight from the HTTP status and body or from a stored error text that holds the same
 * two parts, and a user message is chosen from its code and field name. A detail that leaves the
 * outcome open takes another way, to one of two warnings against sending again. The last two tests
 * cover readiness before sending and adding an attachment error to a validation result. The tests
 * share no changing state, so they can run in any order.
 */
#include "features/invoices/domain/invoice_outcomes.h"
#include "features/invoices/domain/sef_demo_validation_rejection.h"
#include "features/invoices/domain/sef_send_result.h"
#include "features/invoices/domain/sef_validation_result.h"

#include "test_main.h"

using namespace korvik::invoices;

using Rejection = std::optional<SefDemoValidationRejection>;

// QTest keeps column values by their meta-type, so these optional types must be declared before
// addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Rejection)

namespace QTest {
// QCOMPARE uses this to print both values when they differ. QTest frees the result with delete[],
// so both branches must hand over a newly allocated string.
template <> inline char *toString(const Rejection &rejection)
{
    if (!rejection)
        return qstrdup("no rejection");
    // The members may be read here because the empty optional has already returned. Joining all
    // three shows which one differs, as in "Invalid | Bad date | IssueDate".
    return toString(rejection->errorCode + QStringLiteral(" | ") + rejection->message + QStringLiteral(" | ") +
                    rejection->fieldName);
}
} // namespace QTest

namespace {

// Returns the optional and not the bare struct, because QTest requires a streamed value to have
// exactly the type of its column.
Rejection rejection(const char *code, const char *message, const char *field)
{
    return SefDemoValidationRejection{QString::fromUtf8(code), QString::fromUtf8(message), QString::fromUtf8(field)};
}

// Both warnings are compared word for word with the result of sefUnknownOutcomeUserMessage, so a
// new wording has to be changed in both places.
const QString genericUnknown = QStringLiteral(
    "Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je ponovo slati dok se status ne proveri.");
const QString duplicateUnknown = QStringLiteral(
    "SEF prijavljuje da dokument već postoji. Proverite prethodno slanje. Nemojte ga ponovo slati dok se status ne "
    "proveri.");

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class SefSendOutcomesTest : public QObject
{
    Q_OBJECT

private slots:
    // A rejection needs status 400 or 422, a JSON object with three non-blank texts, and no sign
    // of a duplicate in code or message. An empty result says only that the answer is no definite
    // rejection: 200 and 409 both give it.
    void answersThatAreRejections_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<Rejection>("expected");
        const auto body = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        // One complete body serves several rows, so for 409, 200 and no status only the status can
        // cause the empty result.
        const char *invalidDate = R"({"ErrorCode":"Invalid","Message":"Bad date","FieldName":"IssueDate"})";
        QTest::newRow("422 with the three members")
            << std::optional<int>(422) << body(invalidDate) << rejection("Invalid", "Bad date", "IssueDate");
        QTest::newRow("400 with the three members")
            << std::optional<int>(400) << body(invalidDate) << rejection("Invalid", "Bad date", "IssueDate");
        QTest::newRow("other status") << std::optional<int>(409) << body(invalidDate) << Rejection();
        QTest::newRow("200") << std::optional<int>(200) << body(invalidDate) << Rejection();
        QTest::newRow("no status") << std::optional<int>() << body(invalidDate) << Rejection();
        QTest::newRow("no body") << std::optional<int>(422) << std::optional<QString>() << Rejection();
        QTest::newRow("not JSON") << std::optional<int>(422) << body("<html>Bad Request</html>") << Rejection();
        // The root must be an object. An object inside an array is not searched.
        QTest::newRow("a JSON array") << std::optional<int>(422) << body(R"([{"ErrorCode":"Invalid"}])") << Rejection();
        QTest::newRow("names in any case, values trimmed")
            << std::optional<int>(400)
            << body(R"({"errorcode":" FIELD_REQUIRED ","MESSAGE":"Note is required.","fieldName":"Note"})")
            << rejection("FIELD_REQUIRED", "Note is required.", "Note");
        // The number 17 does not end the search: the second spelling of the name holds a text, so
        // "Invalid" becomes the code.
        QTest::newRow("a non-text value is passed over")
            << std::optional<int>(422)
            << body(R"({"ErrorCode":17,"errorCode":"Invalid","Message":"Bad unit","FieldName":"UnitCode"})")
            << rejection("Invalid", "Bad unit", "UnitCode");
        // Two spaces are blank after trimming, and one blank member is enough to drop the whole
        // rejection.
        QTest::newRow("a blank member") << std::optional<int>(422)
                                        << body(R"({"ErrorCode":"Invalid","Message":"  ","FieldName":"Note"})")
                                        << Rejection();
        QTest::newRow("a missing field name")
            << std::optional<int>(422) << body(R"({"ErrorCode":"Invalid","Message":"Bad"})") << Rejection();
        // The body is complete, yet a duplicate suggests that an earlier send may have arrived. It
        // must not pass for a plain rejection, which would invite another send.
        QTest::newRow("duplicate complaint")
            << std::optional<int>(422)
            << body(R"({"ErrorCode":"DuplicateInvoice","Message":"Invoice exists","FieldName":"ID"})") << Rejection();
        // The code is harmless here, so the word in the message alone decides, whatever its letter
        // case.
        QTest::newRow("already in the message")
            << std::optional<int>(400)
            << body(R"({"ErrorCode":"Invalid","Message":"Document ALREADY sent","FieldName":"ID"})") << Rejection();
        QTest::newRow("request id complaint")
            << std::optional<int>(400)
            << body(R"({"ErrorCode":"Invalid","Message":"Bad request-id","FieldName":"RequestId"})") << Rejection();
        // The counterpart of the row before: the request id is named in the field and not in the
        // message, so the rejection stands.
        QTest::newRow("the field name alone names no duplicate")
            << std::optional<int>(422)
            << body(R"({"ErrorCode":"Invalid","Message":"Bad value","FieldName":"RequestId"})")
            << rejection("Invalid", "Bad value", "RequestId");
    }

    void answersThatAreRejections()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(std::optional<QString>, body);
        QFETCH(Rejection, expected);
        QCOMPARE(SefDemoValidationRejection::parse(status, body), expected);
    }

    // A stored error must be exactly "HTTP 400: " or "HTTP 422: " and one JSON object up to the
    // end. The object then has to meet the same conditions as a live body.
    void storedErrorPatterns_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<Rejection>("expected");
        const auto stored = [](const QString &text) { return std::optional<QString>(text); };
        const QString json = QStringLiteral(R"({"ErrorCode":"Invalid","Message":"Bad date","FieldName":"IssueDate"})");
        const Rejection invalidDate = rejection("Invalid", "Bad date", "IssueDate");
        QTest::newRow("422 with its JSON") << stored(QStringLiteral("HTTP 422: ") + json) << invalidDate;
        QTest::newRow("400 with its JSON") << stored(QStringLiteral("HTTP 400: ") + json) << invalidDate;
        // The object may span lines, so matching it must not stop at the first line break.
        QTest::newRow("JSON over several lines")
            << stored(QStringLiteral("HTTP 422: {\n  \"ErrorCode\": \"Invalid\",\n  \"Message\": \"Bad date\",\n"
                                     "  \"FieldName\": \"IssueDate\"\n}"))
            << invalidDate;
        QTest::newRow("no stored error") << std::optional<QString>() << Rejection();
        QTest::newRow("another status") << stored(QStringLiteral("HTTP 409: ") + json) << Rejection();
        QTest::newRow("no answer") << stored(QStringLiteral("HTTP unavailable: timeout")) << Rejection();
        QTest::newRow("a plain detail") << stored(QStringLiteral("HTTP 422: Bad date")) << Rejection();
        QTest::newRow("text after the JSON")
            << stored(QStringLiteral("HTTP 422: ") + json + QStringLiteral(" (retry)")) << Rejection();
        // In a Qt regular expression a plain $ also matches before a final line break, so an end
        // anchor of that kind would wrongly accept this text.
        QTest::newRow("a line break after the JSON")
            << stored(QStringLiteral("HTTP 422: ") + json + QStringLiteral("\n")) << Rejection();
        QTest::newRow("text before HTTP") << stored(QStringLiteral("x HTTP 422: ") + json) << Rejection();
        QTest::newRow("no blank after the colon") << stored(QStringLiteral("HTTP 422:") + json) << Rejection();
        QTest::newRow("lower-case http") << stored(QStringLiteral("http 422: ") + json) << Rejection();
        // The outer form fits, so it is the JSON parsing that has to turn this one down.
        QTest::newRow("braces around no JSON") << stored(QStringLiteral("HTTP 422: {not json}")) << Rejection();
        // The duplicate rule holds for stored texts too, otherwise the same answer would be judged
        // differently after it was saved.
        QTest::newRow("a stored duplicate complaint")
            << stored(QStringLiteral(R"(HTTP 422: {"ErrorCode":"DuplicateInvoice","Message":"m","FieldName":"ID"})"))
            << Rejection();
    }

    void storedErrorPatterns()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(Rejection, expected);
        QCOMPARE(SefDemoValidationRejection::fromStoredError(stored), expected);
    }

    // The duplicate warning depends on the ErrorCode text alone: it has to contain "duplicate" or
    // "AlreadyExists". Anything unreadable falls back to the general warning, so the user is told
    // not to resend in either case.
    void unknownOutcomeTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<QString>("text");
        const auto detail = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("no detail") << std::optional<QString>() << genericUnknown;
        QTest::newRow("not JSON") << detail("connection reset") << genericUnknown;
        QTest::newRow("DuplicateInvoice") << detail(R"({"ErrorCode":"DuplicateInvoice"})") << duplicateUnknown;
        QTest::newRow("duplicate in another case") << detail(R"({"ErrorCode":"DUPLICATE"})") << duplicateUnknown;
        QTest::newRow("AlreadyExists") << detail(R"({"ErrorCode":"InvoiceAlreadyExists"})") << duplicateUnknown;
        // "already" is not enough here, while SefDemoValidationRejection::parse treats that word
        // in a message as a duplicate sign.
        QTest::newRow("already without exists") << detail(R"({"ErrorCode":"AlreadySent"})") << genericUnknown;
        // The key is matched with its exact letter case, unlike the member names in
        // SefDemoValidationRejection::parse.
        QTest::newRow("the key name is exact") << detail(R"({"errorCode":"DuplicateInvoice"})") << genericUnknown;
        QTest::newRow("the code is not a text") << detail(R"({"ErrorCode":409})") << genericUnknown;
        QTest::newRow("duplicate only in the message")
            << detail(R"({"ErrorCode":"Invalid","Message":"duplicate"})") << genericUnknown;
        QTest::newRow("a JSON array") << detail(R"(["DuplicateInvoice"])") << genericUnknown;
    }

    void unknownOutcomeTexts()
    {
        QFETCH(std::optional<QString>, detail);
        QFETCH(QString, text);
        QCOMPARE(sefUnknownOutcomeUserMessage(detail), text);
    }

    // The cases are tried in a fixed order: issue date, unit code, required or missing data, then
    // the general text. The first two look at both code and field name, the third at the code.
    void rejectionTexts_data()
    {
        QTest::addColumn<Rejection>("given");
        QTest::addColumn<QString>("text");
        const QString issueDate =
            QStringLiteral("Datum izdavanja nije prihvaćen. Proverite datum izdavanja dokumenta.");
        const QString unitCode =
            QStringLiteral("Jedinica mere stavke nije prihvaćena. Proverite jedinice mere stavki.");
        const QString missing =
            QStringLiteral("Nedostaju obavezni podaci. Proverite podatke izdavaoca, kupca i stavki.");
        const QString other =
            QStringLiteral("Podaci dokumenta nisu prihvaćeni. Proverite dokument pre ponovnog slanja.");
        QTest::newRow("no rejection") << Rejection() << QStringLiteral("Proverite podatke dokumenta.");
        QTest::newRow("field Invoice.IssueDate") << rejection("Invalid", "Bad date", "Invoice.IssueDate") << issueDate;
        QTest::newRow("code names the issue date") << rejection("ISSUEDATE_IN_FUTURE", "m", "Note") << issueDate;
        // Both the first and the third case fit this row, so it breaks if their order is swapped.
        QTest::newRow("issue date wins over required") << rejection("REQUIRED", "m", "IssueDate") << issueDate;
        QTest::newRow("field UnitCode") << rejection("Invalid", "m", "InvoiceLine.UnitCode") << unitCode;
        // "UnitCodeMissing" contains "UnitCode" as well as "Missing", and the more specific advice
        // has to win.
        QTest::newRow("unit code wins over missing") << rejection("UnitCodeMissing", "m", "Line") << unitCode;
        QTest::newRow("FIELD_REQUIRED on Note") << rejection("FIELD_REQUIRED", "m", "Note") << missing;
        QTest::newRow("a missing value") << rejection("ValueMissing", "m", "BuyerReference") << missing;
        // "Required" in a field name is part of a name and not a complaint, so it does not select
        // the missing-data text.
        QTest::newRow("required only in the field name") << rejection("Invalid", "m", "RequiredNote") << other;
        QTest::newRow("anything else") << rejection("Invalid", "m", "Note") << other;
    }

    void rejectionTexts()
    {
        QFETCH(Rejection, given);
        QFETCH(QString, text);
        QCOMPARE(sefRejectionUserMessage(given), text);
    }

    // Each step changes one condition, so a failing check points to the condition that was just
    // set. A fresh preflight is not ready because it has no details yet.
    void preflightIsReadyOnlyWithDetailsAndNothingInTheWay()
    {
        SefSendPreflight preflight;
        QVERIFY(!preflight.ready());
        preflight.details = InvoiceDetails{};
        QVERIFY(preflight.ready());
        preflight.blockingState = SefSendState::unknownOutcome;
        QVERIFY(!preflight.ready());
        // The state is cleared first, so the last check can fail readiness through the problem
        // list alone.
        preflight.blockingState.reset();
        preflight.problems = {QStringLiteral("Uključite SEF u podešavanjima agencije.")};
        QVERIFY(!preflight.ready());
    }

    void attachmentErrorExtendsACopy()
    {
        SefValidationResult result;
        // A warning is present from the start to show that warnings leave the result valid.
        result.warnings = {{QStringLiteral("note"), QStringLiteral("Napomena je duga.")}};
        result.lineTotalMinor = 1200000;
        result.taxExclusiveTotalMinor = 1200000;
        // The payable amount differs from the other two totals, so a copy that mixed them up would
        // be noticed by the final comparison.
        result.payableAmountMinor = 1000000;
        result.taxTreatment = SefTaxTreatment::smallTaxpayer();
        QVERIFY(result.valid());
        const SefValidationResult extended = result.attachmentError(QStringLiteral("Prilog 'a.pdf' nije pronađen."));
        // Checked again after the call, because attachmentError must leave the object it is called
        // on unchanged.
        QVERIFY(result.valid());
        QVERIFY(!extended.valid());
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        QCOMPARE(extended.errors, (QList<SefValidationIssue>{{QStringLiteral("attachments"),
                                                              QStringLiteral("Prilog 'a.pdf' nije pronađen.")}}));
        // With the errors removed the copy must equal the original, which proves that warnings,
        // totals and tax treatment were carried over.
        SefValidationResult rest = extended;
        rest.errors.clear();
        QCOMPARE(rest, result);
    }
};

// Q_OBJECT stands in a .cpp here, so the generated .moc must be included below, after the full
// class definition.
KORVIK_TEST_GUILESS_MAIN(SefSendOutcomesTest)
#include "sef_send_outcomes_test.moc"
