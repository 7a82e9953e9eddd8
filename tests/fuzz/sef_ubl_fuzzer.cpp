// The SEF document of an invoice whose texts and amounts come from the input: the parties'
// names and addresses, the note, the order reference and two item descriptions, split at the
// byte 0x00, then eight-byte quantities, prices and totals. Either the validator refuses the
// invoice, or the document written reads to its end and gives back every text as stored.

#include "features/invoices/domain/sef/sef_ubl_invoice_generator.h"
#include "features/invoices/domain/sef_money_math.h"
#include "fuzz_support.h"
#include "sef_invoice_fixtures.h"
#include "ubl_nodes.h"

#include <QList>

#include <cstring>

using namespace korvik;
using namespace korvik::invoices;

namespace {

// Parts 0 to 7 are the texts; part 8, if there is one, supplies the amounts.
constexpr int textFields = 8;

// Takes up to eight bytes off the front of the view, so the order of calls decides which bytes
// become which amount. A short rest leaves the remaining bytes of the value zero, and an empty
// view gives 0.
qint64 takeInt64(QByteArrayView &bytes)
{
    quint64 value = 0;
    const qsizetype n = qMin<qsizetype>(8, bytes.size());
    // Copying avoids an unaligned read, and the test keeps an empty view's possibly null pointer
    // away from memcpy.
    if (n > 0)
        std::memcpy(&value, bytes.data(), size_t(n));
    bytes = bytes.sliced(n);
    return qint64(value);
}

// A quantity, price and stored total for one line; a low bit asks for the total the rules
// expect, so that many inputs reach the writer.
void fillAmounts(database::InvoiceItem &item, QByteArrayView &bytes)
{
    // Bit 2 takes the quantity from the input and bit 4 the price; bit 8 stores the price in minor
    // units only. With no bytes left flags is 0, which gives quantity 1 and price 1.
    const qint64 flags = takeInt64(bytes);
    // The small value comes from the flags themselves: 0x0300 gives 1 + 3 = 4 thousandths.
    item.quantityMilli = (flags & 2) ? takeInt64(bytes) : 1 + (flags >> 8) % 100000;
    const qint64 price = (flags & 4) ? takeInt64(bytes) : 1 + (flags >> 24) % 100000000;
    if (flags & 8) {
        item.unitPriceTenThousandths.reset();
        item.unitPriceMinor = price;
    } else {
        // The minor price is the same price cut to two decimals: 12345 ten-thousandths are stored
        // beside 123.
        item.unitPriceTenThousandths = price;
        item.unitPriceMinor = price / 100;
    }
    // Read even when the expected total will replace it, so bit 1 does not shift the bytes of
    // later amounts. It stays when the price overflows or the calculation throws.
    item.totalAmountMinor = takeInt64(bytes);
    qint64 tenThousandths = 0;
    // Brings both price forms to ten-thousandths, so a minor price of 250 becomes 25000.
    if (item.unitPriceTenThousandths)
        tenThousandths = *item.unitPriceTenThousandths;
    else if (__builtin_mul_overflow(item.unitPriceMinor, qint64(100), &tenThousandths))
        return;
    if (flags & 1) {
        try {
            item.totalAmountMinor = SefMoneyMath::lineAmountMinor(item.quantityMilli, tenThousandths);
        } catch (const Error &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    QList<QByteArray> parts = input.split('\0');
    // The view points into parts, which must not change while it is used. The loop below appends
    // only when there are fewer than eight parts, and then the view is empty.
    QByteArrayView amounts = parts.size() > textFields ? QByteArrayView(parts.at(textFields)) : QByteArrayView();
    while (parts.size() < textFields)
        parts.append(QByteArray());
    QList<QString> texts;
    for (int i = 0; i < textFields; ++i)
        texts.append(QString::fromUtf8(parts.at(i)));

    // Members not set below keep the fixture's values.
    InvoiceDetails details = testing::ordinarySefInvoice();
    database::Invoice &invoice = details.invoice;
    invoice.issuerName = texts.at(0);
    invoice.clientName = texts.at(1);
    invoice.issuerAddress = texts.at(2);
    invoice.clientCity = texts.at(3);
    invoice.note = texts.at(4);
    if (!texts.at(5).isEmpty())
        invoice.sefOrderReference = texts.at(5);
    details.items = {testing::sefItem(texts.at(6), 1000, 10000, 100, 1),
                     testing::sefItem(texts.at(7), 1000, 10000, 100, 2)};
    qint64 total = 0;
    for (database::InvoiceItem &item : details.items) {
        fillAmounts(item, amounts);
        // Wraps like a damaged row could, without signed overflow.
        total = qint64(quint64(total) + quint64(item.totalAmountMinor));
    }
    // The first eight bytes only choose: with the low bit set the next eight are the stored total,
    // otherwise the sum of the lines is. When the bytes are used up this reads 0 and takes the
    // sum.
    invoice.totalAmountMinor = (takeInt64(amounts) & 1) ? takeInt64(amounts) : total;

    const SefUblGenerationResult result = SefUblInvoiceGenerator().generate(details);
    fuzz::require(result.xml.has_value() == result.validation.valid(), "a document exactly when nothing is refused");
    if (!result.xml)
        return 0;

    // Each entry is compared as a whole, path, equals sign and text, so a text that was trimmed or
    // altered on the way is not found.
    const QStringList nodes = testing::ublNodes(*result.xml);
    fuzz::require(nodes.isEmpty() || !nodes.last().startsWith(QLatin1String("!error")),
                  "the document reads to its end");
    const QString supplier = QStringLiteral("Invoice/cac:AccountingSupplierParty/cac:Party/");
    const QString customer = QStringLiteral("Invoice/cac:AccountingCustomerParty/cac:Party/");
    fuzz::require(nodes.contains(supplier + QStringLiteral("cac:PartyName/cbc:Name=") + texts.at(0)),
                  "the seller's name reads back");
    fuzz::require(nodes.contains(customer + QStringLiteral("cac:PartyName/cbc:Name=") + texts.at(1)),
                  "the buyer's name reads back");
    // Trimming only decides whether a street is expected; the comparison uses the untrimmed text.
    // The names and the city have no such exception.
    if (!texts.at(2).trimmed().isEmpty())
        fuzz::require(nodes.contains(supplier + QStringLiteral("cac:PostalAddress/cbc:StreetName=") + texts.at(2)),
                      "the seller's street reads back");
    fuzz::require(nodes.contains(customer + QStringLiteral("cac:PostalAddress/cbc:CityName=") + texts.at(3)),
                  "the buyer's city reads back");
    fuzz::require(texts.at(4).trimmed().isEmpty() ? !nodes.contains(QStringLiteral("Invoice/cbc:Note=") + texts.at(4))
                                                  : nodes.contains(QStringLiteral("Invoice/cbc:Note=") + texts.at(4)),
                  "the note reads back, or is left out when blank");
    if (invoice.sefOrderReference)
        fuzz::require(nodes.contains(QStringLiteral("Invoice/cac:OrderReference/cbc:ID=") + texts.at(5)),
                      "the order reference reads back");
    // Comparing the whole list also finds a missing, extra or swapped line, which separate
    // contains checks would miss.
    QStringList names;
    for (const QString &node : nodes)
        if (node.startsWith(QLatin1String("Invoice/cac:InvoiceLine/cac:Item/cbc:Name=")))
            names << node.mid(int(std::strlen("Invoice/cac:InvoiceLine/cac:Item/cbc:Name=")));
    fuzz::require(names == QStringList{texts.at(6), texts.at(7)}, "the descriptions read back in order");
    return 0;
}
