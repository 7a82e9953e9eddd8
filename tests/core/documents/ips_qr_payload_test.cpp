/*
 * Tests the text that goes into a payment QR code, from a payment order to the finished string or
 * to a list of messages for the user. Data rows start from one valid order and usually change a
 * single field, so a different result can be traced to that field. Payloads that are built are
 * also passed to ipsQrRuleViolations, a separate checker, and the last test holds that checker to
 * sample payloads from a fixture file. Accounts and amounts are tested on their own as well,
 * because their helpers accept values that build refuses.
 */
#include "core/documents/ips_qr_payload.h"
#include "ips_qr_rules.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace korvik::documents;

// Lets a whole payment order be a column in the data tables. The macro specialises a Qt template
// and therefore has to stand outside any namespace.
Q_DECLARE_METATYPE(IpsPaymentData)

namespace {

// The example payment order: tax 2025 to account 123-4567-68, model 97 reference 11 2025-001.
IpsPaymentData example()
{
    IpsPaymentData data;
    // Amounts are whole para, a hundredth of a dinar, so this is 12345,67 and no floating point is
    // involved.
    data.amountMinor = 1234567;
    data.recipient = QStringLiteral("Primalac d.o.o. Beograd");
    data.account = QStringLiteral("123-4567-68");
    data.paymentCode = QStringLiteral("253");
    data.model = QStringLiteral("97");
    data.reference = QStringLiteral("11 2025-001");
    data.purpose = QStringLiteral("Porez 2025");
    return data;
}

// Starts from the valid order and lets the callback alter it in place, so a row states only what
// differs. The callback must take its argument by reference, or its change would be lost.
template <typename Change> IpsPaymentData exampleWith(Change change)
{
    IpsPaymentData data = example();
    change(data);
    return data;
}

// The account becomes 18 digits: 123, then 4567 padded with zeros to 13 digits, then 68. The
// reference loses its blank and hyphen and follows the model: 97 and 11 2025-001 give 97112025001.
const QString kExamplePayload = QStringLiteral(
    "K:PR|V:01|C:1|R:123000000000456768|N:Primalac d.o.o. Beograd|I:RSD12345,67|SF:253|S:Porez 2025|RO:97112025001");

// Returns an empty list when build succeeds. The rows that use it expect at least one message, so
// a fault that goes unnoticed still fails the comparison.
QStringList buildMessages(const IpsPaymentData &data)
{
    try {
        IpsQrPayload::build(data);
    } catch (const IpsQrValidationException &error) {
        return error.messages();
    }
    return {};
}

} // namespace

class IpsQrPayloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsTheExample();
    void buildsNormalisedFields_data();
    void buildsNormalisedFields();
    void reportsEveryFault_data();
    void reportsEveryFault();
    void normalisesAccounts_data();
    void normalisesAccounts();
    void formatsAmounts_data();
    void formatsAmounts();
    void rulesCheckerAgreesWithTheSamples();
};

void IpsQrPayloadTest::buildsTheExample()
{
    const QString payload = IpsQrPayload::build(example());
    QCOMPARE(payload, kExamplePayload);
    QCOMPARE(korvik::testsupport::ipsQrRuleViolations(payload), QStringList());
}

// The bars around an expected field pin down both of its ends. RO comes last in the payload, so
// its rows have no closing bar.
void IpsQrPayloadTest::buildsNormalisedFields_data()
{
    QTest::addColumn<IpsPaymentData>("data");
    QTest::addColumn<QString>("field");
    QTest::newRow("one para") << exampleWith([](IpsPaymentData &d) { d.amountMinor = 1; }) << "|I:RSD0,01|";
    // Fourteen nines in para give twelve digits before the comma. One para more is refused in the
    // fault table below.
    QTest::newRow("largest amount") << exampleWith([](IpsPaymentData &d) { d.amountMinor = 99999999999999; })
                                    << "|I:RSD999999999999,99|";
    QTest::newRow("18 digits as they are")
        << exampleWith([](IpsPaymentData &d) { d.account = QStringLiteral(" 123000000000456768 "); })
        << "|R:123000000000456768|";
    // A model of one digit is padded to two, so 7 with reference 123 gives 07123.
    QTest::newRow("model of one digit") << exampleWith([](IpsPaymentData &d) {
        d.model = QStringLiteral("7");
        d.reference = QStringLiteral("123");
    }) << "|RO:07123";
    // Only the treatment under model 97 drops hyphens; under model 00 the reference is taken as
    // written.
    QTest::newRow("model 00 keeps hyphens") << exampleWith([](IpsPaymentData &d) {
        d.model = QStringLiteral("00");
        d.reference = QStringLiteral("123-456");
    }) << "|RO:00123-456";
    // 23 characters is the longest reference accepted, which makes 25 together with the model. The
    // fault table has the case with 24.
    QTest::newRow("model 12 with 23 characters") << exampleWith([](IpsPaymentData &d) {
        d.model = QStringLiteral("12");
        d.reference = QString(23, QLatin1Char('1'));
    }) << "|RO:12" + QString(23, QLatin1Char('1'));
    // A line break in the payer counts as white space and turns into one blank, whereas in the
    // recipient it is an error. The expected text also shows that the payer stands between the
    // amount and the payment code.
    QTest::newRow("payer's white space collapsed")
        << exampleWith([](IpsPaymentData &d) { d.payer = QStringLiteral("  Pera   Perić\n Beograd "); })
        << "|I:RSD12345,67|P:Pera Perić Beograd|SF:253|";
    // The payer is optional, so a payer that is too long is left out and the code is still built.
    // A purpose that is too long is an error.
    QTest::newRow("payer of 71 characters left out")
        << exampleWith([](IpsPaymentData &d) { d.payer = QString(71, QLatin1Char('p')); }) << "|I:RSD12345,67|SF:253|";
    QTest::newRow("payer of blanks left out")
        << exampleWith([](IpsPaymentData &d) { d.payer = QStringLiteral("   "); }) << "|I:RSD12345,67|SF:253|";
    // The outer blanks go, but the two inner ones stay, unlike in the payer.
    QTest::newRow("inner blanks of the recipient kept")
        << exampleWith([](IpsPaymentData &d) { d.recipient = QStringLiteral(" Agencija  Korvik "); })
        << "|N:Agencija  Korvik|";
}

void IpsQrPayloadTest::buildsNormalisedFields()
{
    QFETCH(IpsPaymentData, data);
    QFETCH(QString, field);
    const QString payload = IpsQrPayload::build(data);
    QVERIFY2(payload.contains(field) || payload.endsWith(field), qPrintable(payload));
    QCOMPARE(korvik::testsupport::ipsQrRuleViolations(payload), QStringList());
}

void IpsQrPayloadTest::reportsEveryFault_data()
{
    QTest::addColumn<IpsPaymentData>("data");
    QTest::addColumn<QStringList>("messages");
    const QString amount = QStringLiteral("Iznos mora biti veći od nule.");
    const QString account = QStringLiteral("Račun primaoca nije validan (format ili kontrolni broj).");
    const QString reference = QStringLiteral("Poziv na broj nije validan (format ili kontrolni broj modela 97).");
    QTest::newRow("zero amount") << exampleWith([](IpsPaymentData &d) { d.amountMinor = 0; }) << QStringList{amount};
    QTest::newRow("negative amount") << exampleWith([](IpsPaymentData &d) { d.amountMinor = -100; })
                                     << QStringList{amount};
    QTest::newRow("one para above the format")
        << exampleWith([](IpsPaymentData &d) { d.amountMinor = 100000000000000; })
        << QStringList{QStringLiteral("Iznos prelazi podržani IPS format.")};
    QTest::newRow("control of one digit")
        << exampleWith([](IpsPaymentData &d) { d.account = QStringLiteral("123-4567-8"); }) << QStringList{account};
    QTest::newRow("letters") << exampleWith([](IpsPaymentData &d) { d.account = QStringLiteral("123-45A7-68"); })
                             << QStringList{account};
    // An account is valid when its 18 digits leave remainder 1 on division by 97. The example
    // ending in 68 does; ending in 69 it leaves 2.
    QTest::newRow("wrong control number")
        << exampleWith([](IpsPaymentData &d) { d.account = QStringLiteral("123-4567-69"); }) << QStringList{account};
    QTest::newRow("model 97 with two digits")
        << exampleWith([](IpsPaymentData &d) { d.reference = QStringLiteral("11"); }) << QStringList{reference};
    // The first two digits check the rest: 2025001 followed by 11 leaves remainder 1 on division
    // by 97. For 2025002 the check digits would be 08, so 11 is wrong.
    QTest::newRow("model 97 with a wrong check")
        << exampleWith([](IpsPaymentData &d) { d.reference = QStringLiteral("11 2025-002"); })
        << QStringList{reference};
    QTest::newRow("empty reference, model 00") << exampleWith([](IpsPaymentData &d) {
        d.model = QStringLiteral("00");
        d.reference.clear();
    }) << QStringList{reference};
    QTest::newRow("model 12 with 24 characters") << exampleWith([](IpsPaymentData &d) {
        d.model = QStringLiteral("12");
        d.reference = QString(24, QLatin1Char('1'));
    }) << QStringList{reference};
    QTest::newRow("separator in the recipient")
        << exampleWith([](IpsPaymentData &d) { d.recipient = QStringLiteral("A|B"); })
        << QStringList{QStringLiteral("Primalac sadrži nedozvoljen separator ili novi red.")};
    QTest::newRow("new line in the recipient")
        << exampleWith([](IpsPaymentData &d) { d.recipient = QStringLiteral("A\r\nB"); })
        << QStringList{QStringLiteral("Primalac sadrži nedozvoljen separator ili novi red.")};
    // Blanks alone count as empty, so the message is the one for a missing purpose.
    QTest::newRow("empty purpose") << exampleWith([](IpsPaymentData &d) { d.purpose = QStringLiteral("  "); })
                                   << QStringList{QStringLiteral("Svrha je obavezan.")};
    QTest::newRow("purpose of 36 characters")
        << exampleWith([](IpsPaymentData &d) { d.purpose = QString(36, QLatin1Char('s')); })
        << QStringList{QStringLiteral("Svrha može imati najviše 35 karaktera.")};
    // A separator in the payer is reported, although a blank or overlong payer is silently left
    // out.
    QTest::newRow("payer with a separator")
        << exampleWith([](IpsPaymentData &d) { d.payer = QStringLiteral("Pera | Beograd"); })
        << QStringList{QStringLiteral("Uplatilac sadrži nedozvoljen separator ili novi red.")};
    QTest::newRow("payment code that starts with 3")
        << exampleWith([](IpsPaymentData &d) { d.paymentCode = QStringLiteral("321"); })
        << QStringList{QStringLiteral("Šifra plaćanja mora imati tri cifre i počinjati sa 1 ili 2.")};
    // An empty model is an error; padding applies only when there is a digit to pad.
    QTest::newRow("empty model") << exampleWith([](IpsPaymentData &d) { d.model.clear(); })
                                 << QStringList{QStringLiteral("Model mora imati dve cifre.")};
    // The messages follow the order of the fields in the payload, not the order in which this row
    // changes them. A missing payment code has its own text, different from the one for a code
    // such as 321.
    QTest::newRow("empty payment code and a bad account, in order") << exampleWith([](IpsPaymentData &d) {
        d.paymentCode.clear();
        d.account = QStringLiteral("nema");
        d.recipient.clear();
    }) << QStringList{account, QStringLiteral("Primalac je obavezan."), QStringLiteral("Nedostaje šifra plaćanja.")};
}

void IpsQrPayloadTest::reportsEveryFault()
{
    QFETCH(IpsPaymentData, data);
    QFETCH(QStringList, messages);
    QCOMPARE(buildMessages(data), messages);
    // build runs a second time because buildMessages passes on only the list. The comparison above
    // has already shown that it throws, so the checks in the handler do run. They expect the
    // messages joined by line breaks and marked as text for the user.
    try {
        IpsQrPayload::build(data);
    } catch (const IpsQrValidationException &error) {
        QCOMPARE(error.message(), messages.join(QLatin1Char('\n')));
        QVERIFY(error.isUserText());
    }
}

// Only the shape is judged here, not the control number: 160000000001234512 leaves remainder 15 on
// division by 97 and would be refused by build, yet it is normalised.
void IpsQrPayloadTest::normalisesAccounts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("dashed") << "123-4567-68"
                            << "123000000000456768";
    QTest::newRow("plain with blanks") << " 123000000000456768 "
                                       << "123000000000456768";
    QTest::newRow("full account part") << "160-0000000012345-12"
                                       << "160000000001234512";
    // The middle part may have at most 13 digits, since 3 + 13 + 2 makes 18.
    QTest::newRow("account part of 14 digits") << "160-00000000123456-12" << QString();
    // Without dashes there is no telling where zeros belong, so a short number is refused and not
    // padded.
    QTest::newRow("17 digits") << "12300000000045676" << QString();
    QTest::newRow("control of one digit") << "123-4567-6" << QString();
    // These are the digits of the first row in another script. Only ASCII digits are accepted,
    // which a check with QChar::isDigit would not ensure.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣-٤٥٦٧-٦٨") << QString();
    QTest::newRow("empty") << "" << QString();
}

void IpsQrPayloadTest::normalisesAccounts()
{
    QFETCH(QString, account);
    QFETCH(QString, normalised);
    // A refused account is an empty optional. It is turned into an empty string so that one text
    // column can describe both outcomes.
    QCOMPARE(IpsQrPayload::normalizeAccount(account).value_or(QString()), normalised);
}

void IpsQrPayloadTest::formatsAmounts_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("dinars and para") << qint64(1234567) << "RSD12345,67";
    // The para part is padded to two digits, and a zero stands before the comma: 5 gives 0,05 and
    // not 0,5.
    QTest::newRow("five para") << qint64(5) << "RSD0,05";
    QTest::newRow("one dinar") << qint64(100) << "RSD1,00";
    // Formatting accepts zero; it is build that insists on an amount above zero.
    QTest::newRow("zero") << qint64(0) << "RSD0,00";
    QTest::newRow("no grouping") << qint64(123456789012) << "RSD1234567890,12";
}

void IpsQrPayloadTest::formatsAmounts()
{
    QFETCH(qint64, amount);
    QFETCH(QString, text);
    QCOMPARE(IpsQrPayload::formatAmount(amount), text);
}

void IpsQrPayloadTest::rulesCheckerAgreesWithTheSamples()
{
    // The checker the invoice QR tests lean on is itself held to the outside samples.
    QFile file(korvik::testsupport::fixturePath(QStringLiteral("ips-qr/samples.json")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QJsonArray samples = QJsonDocument::fromJson(file.readAll()).object().value("samples").toArray();
    // A fixture that is unreadable as JSON or has lost samples would otherwise let the loop pass
    // with little or nothing tested.
    QCOMPARE(samples.size(), 10);
    for (const QJsonValue &value : samples) {
        const QJsonObject sample = value.toObject();
        const QString payload = sample.value("payload").toString();
        const bool valid = sample.value("valid_per_nbs").toBool();
        // Compared in both directions: a valid sample must give no violations, and an invalid one
        // must give at least one. The sample's note is printed on failure.
        QVERIFY2(korvik::testsupport::ipsQrRuleViolations(payload).isEmpty() == valid,
                 qPrintable(sample.value("note").toString()));
        // A sample marked this way has to describe the same order as example(), because the whole
        // payload is compared with what build makes of it.
        if (sample.value("builder_could_emit").toBool())
            QCOMPARE(IpsQrPayload::build(example()), payload);
    }
}

KORVIK_TEST_GUILESS_MAIN(IpsQrPayloadTest)
#include "ips_qr_payload_test.moc"
