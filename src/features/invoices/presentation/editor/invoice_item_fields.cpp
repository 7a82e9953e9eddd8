/*
 * Keeps one invoice row as the texts the user typed and derives the numbers from them on demand. A
 * number is parsed at its first read and remembered until the setter of its text receives a
 * different one. The setters share assign(), which stores the value and emits changed() when it
 * differs, while the description reports through its own controller. A row starts from given
 * values or a stored item, can be refilled from a catalog item, and liveAmounts() combines its
 * price, quantity and discount into the figures for display.
 */
#include "features/invoices/presentation/editor/invoice_item_fields.h"

#include "core/database/rows/catalog_item.h"
#include "core/database/rows/invoice_item.h"
#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/domain/invoice_document_line.h"

#include <atomic>

namespace korvik::invoices {

namespace {

// Works on the unsigned magnitude because negating the smallest qint64 would overflow. Writing the
// sign separately keeps it for values below one unit: -5 has whole part 0 and remainder 5 and
// becomes "-0.05".
QString twoDecimals(qint64 minor)
{
    const bool negative = minor < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(minor) : quint64(minor);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// One counter serves the rows of the whole process, which keeps revisions distinct between rows.
// It increments before returning, so the first number handed out is 1.
quint64 nextDescriptionRevision()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

InvoiceItemFields::InvoiceItemFields(const Values &values, QObject *parent)
    : QObject(parent),
      m_description(new forms::DescriptionController(values.descriptionJson, values.description, this)),
      m_quantity(values.quantity), m_unit(values.unit), m_price(values.price), m_discount(values.discount),
      m_turnoverKind(values.turnoverKind)
{
    m_descriptionRevision = nextDescriptionRevision();
    connect(m_description, &forms::DescriptionController::changed, this, [this] {
        // Renewed before the signal goes out, so a listener that reads descriptionRevision() in
        // response already sees the new number.
        m_descriptionRevision = nextDescriptionRevision();
        Q_EMIT changed();
    });
}

InvoiceItemFields::~InvoiceItemFields() = default;

InvoiceItemFields::Values InvoiceItemFields::valuesOf(const database::InvoiceItem &item,
                                                      const QString &documentTurnoverKind)
{
    Values values;
    if (!item.turnoverKind || !item.turnoverKind->isEmpty())
        values.turnoverKind = InvoiceTurnoverKind::fromStorage(item.turnoverKind.value_or(documentTurnoverKind));
    values.description = item.description;
    values.descriptionJson = item.descriptionJson;
    values.quantity = formatters::formatQuantity(item.quantityMilli);
    values.unit = item.unit.value_or(QString());
    // A stored four-decimal price takes precedence over the one in minor units. The remainder is
    // padded to four digits: 10005 becomes "1,0005", where an unpadded remainder would read "1,5".
    if (item.unitPriceTenThousandths) {
        const qint64 value = *item.unitPriceTenThousandths;
        values.price = QString::number(value / 10000) + QLatin1Char(',') +
                       QStringLiteral("%1").arg(qAbs(value % 10000), 4, 10, QLatin1Char('0'));
    } else {
        values.price = twoDecimals(item.unitPriceMinor);
    }
    values.discount = InvoiceDiscount::format(item.discountBasisPoints);
    return values;
}

std::unique_ptr<InvoiceItemFields> InvoiceItemFields::fromDatabase(const database::InvoiceItem &item,
                                                                   const QString &documentTurnoverKind)
{
    return std::make_unique<InvoiceItemFields>(valuesOf(item, documentTurnoverKind));
}

// Each setter that changes something emits by itself, so a listener reacting immediately can see a
// half-filled row, for instance the new unit beside the old price.
void InvoiceItemFields::applyCatalog(const database::CatalogItem &item)
{
    QString text = item.name;
    const QString description = item.description.value_or(QString());
    if (!description.isEmpty())
        text += QLatin1Char('\n') + description;
    m_description->load(std::nullopt, text);
    setUnit(item.unit.value_or(QString()));
    // A catalog item without a price empties the row's price instead of leaving the previous one.
    setPrice(item.priceMinor ? twoDecimals(*item.priceMinor) : QString());
    setCatalog(false);
    setTurnoverKind(InvoiceTurnoverKind::fromCatalog(item.kind));
}

// Stores before emitting, so listeners read the new value; an equal value emits nothing.
template <typename T> void InvoiceItemFields::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void InvoiceItemFields::setQuantity(const QString &text)
{
    // The remembered number has to go before assign() emits changed(); a listener calling
    // quantityMilli() from that signal would otherwise get the number of the old text. Price and
    // discount do the same.
    if (text != m_quantity)
        m_parsedQuantity.reset();
    assign(m_quantity, text);
}
void InvoiceItemFields::setUnit(const QString &text)
{
    assign(m_unit, text);
}
void InvoiceItemFields::setPrice(const QString &text)
{
    if (text != m_price)
        m_parsedPrice.reset();
    assign(m_price, text);
}
void InvoiceItemFields::setDiscount(const QString &text)
{
    if (text != m_discount)
        m_parsedDiscount.reset();
    assign(m_discount, text);
}
void InvoiceItemFields::setCatalog(bool catalog)
{
    assign(m_catalog, catalog);
}
void InvoiceItemFields::setTurnoverKind(std::optional<InvoiceTurnoverKind> kind)
{
    assign(m_turnoverKind, kind);
}

const InvoiceItemFields::ParsedPrice &InvoiceItemFields::parsedPrice() const
{
    // The card's amounts and the row's draft read the numbers at every redraw; they are
    // parsed again only after their text changed.
    if (m_parsedPrice)
        return *m_parsedPrice;
    ParsedPrice parsed;
    // Two decimals are tried first. "12,34" gives minor 1234 and no finer price; "12,3456" fails
    // there, gives 123456 ten-thousandths and rounds to (123456 + 50) / 100 = 1235 minor. A text
    // that fits neither leaves the price at 0.
    if (const auto two = formatters::parseDecimalToMinor(m_price, 2)) {
        parsed.minor = *two;
    } else if (const auto four = formatters::parseDecimalToMinor(m_price, 4)) {
        parsed.tenThousandths = four;
        // Half up on the magnitude; a value this close to the limit cannot be a price anyway.
        parsed.minor = *four > std::numeric_limits<qint64>::max() - 50 ? *four / 100 : (*four + 50) / 100;
    }
    return m_parsedPrice.emplace(parsed);
}

qint64 InvoiceItemFields::priceMinor() const
{
    return parsedPrice().minor;
}

std::optional<qint64> InvoiceItemFields::priceTenThousandths() const
{
    return parsedPrice().tenThousandths;
}

qint64 InvoiceItemFields::quantityMilli() const
{
    if (!m_parsedQuantity) {
        const auto value = formatters::parseDecimalToMinor(m_quantity, 3);
        m_parsedQuantity = value && *value > 0 ? *value : 0;
    }
    return *m_parsedQuantity;
}

std::optional<qint64> InvoiceItemFields::discountBasisPoints() const
{
    // The outer optional tells whether the text was parsed, the inner one whether it was readable,
    // so an unreadable discount is remembered too and not parsed at each read.
    if (!m_parsedDiscount)
        m_parsedDiscount = InvoiceDiscount::parse(m_discount);
    return *m_parsedDiscount;
}

// Unreadable numbers count as 0 and a negative price is raised to 0, so a half-typed row still
// yields amounts. The discount is the difference of gross and net, not a separately rounded
// figure: a gross of 2000 with a net of 1800 gives 200, and the two parts add up to the gross.
std::optional<InvoiceItemFields::LiveAmounts> InvoiceItemFields::liveAmounts(QString *refusal) const
{
    const qint64 price = std::max<qint64>(0, priceMinor());
    std::optional<qint64> fine = priceTenThousandths();
    if (fine && *fine < 0)
        fine.reset();
    try {
        const qint64 gross = lineGrossAmountMinor(quantityMilli(), price, fine);
        const qint64 basisPoints = discountBasisPoints().value_or(0);
        const qint64 net = InvoiceDiscount::net(gross, basisPoints);
        return LiveAmounts{gross - net, net};
    } catch (const Error &error) {
        // Written on failure alone; after a success the caller's string is as it was.
        if (refusal)
            *refusal = error.message();
        return std::nullopt;
    }
}

} // namespace korvik::invoices
