/*
 * Maps the document enumerations to their stored codes and back, and gives some of them a Serbian
 * label. Unknown codes are handled in two ways: status and item type throw an ArgumentError, while
 * kind, market, language and turnover kind fall back to a default. Each values() list is built on
 * first use and then shared by reference.
 */
#include "features/invoices/domain/invoice_enums.h"

#include "core/errors/errors.h"

namespace korvik::invoices {

namespace {

// E cannot be deduced from a nested type, so callers name it. The list keeps the order given.
template <class E> QList<E> allOf(std::initializer_list<typename E::Value> values)
{
    QList<E> list;
    for (const auto value : values)
        list.append(E(value));
    return list;
}

} // namespace

// --- InvoiceStatus

const QList<InvoiceStatus> &InvoiceStatus::values()
{
    // fromDatabase searches this list, so a status left out of it is refused when read even if
    // code() knows it.
    static const QList<InvoiceStatus> list = allOf<InvoiceStatus>({draft, sent, paid, invoiced, cancelled});
    return list;
}

InvoiceStatus InvoiceStatus::fromDatabase(QStringView code)
{
    for (const InvoiceStatus status : values()) {
        // Comparing with code() keeps reading and writing in step; the match is exact, case
        // included.
        if (status.code() == code)
            return status;
    }
    throw ArgumentError(QStringLiteral("status"),
                        QStringLiteral("Nepoznat status dokumenta: „") + code.toString() + QStringLiteral("“."));
}

QString InvoiceStatus::code() const
{
    switch (m_value) {
    case draft:
        return QStringLiteral("draft");
    case sent:
        return QStringLiteral("sent");
    case paid:
        return QStringLiteral("paid");
    case invoiced:
        return QStringLiteral("invoiced");
    case cancelled:
        return QStringLiteral("cancelled");
    }
    // The switch has no default, which lets compilers warn about an unhandled enumerator. Reaching
    // this point is undefined behaviour, so a new value needs its case above.
    Q_UNREACHABLE();
    return {};
}

// --- InvoiceDocumentKind

const QList<InvoiceDocumentKind> &InvoiceDocumentKind::values()
{
    static const QList<InvoiceDocumentKind> list = allOf<InvoiceDocumentKind>({invoice, proforma, advance});
    return list;
}

InvoiceDocumentKind InvoiceDocumentKind::fromDatabase(QStringView code)
{
    if (code == u"proforma")
        return proforma;
    if (code == u"advance")
        return advance;
    // An unknown or empty code reads as an ordinary invoice, and code() then gives "invoice"
    // rather than the original text.
    return invoice;
}

QString InvoiceDocumentKind::code() const
{
    switch (m_value) {
    case invoice:
        return QStringLiteral("invoice");
    case proforma:
        return QStringLiteral("proforma");
    case advance:
        return QStringLiteral("advance");
    }
    Q_UNREACHABLE();
    return {};
}

QString InvoiceDocumentKind::label() const
{
    switch (m_value) {
    case invoice:
        return QStringLiteral("Faktura");
    case proforma:
        return QStringLiteral("Predračun");
    case advance:
        return QStringLiteral("Avansni račun");
    }
    Q_UNREACHABLE();
    return {};
}

// --- InvoiceMarket

const QList<InvoiceMarket> &InvoiceMarket::values()
{
    static const QList<InvoiceMarket> list = allOf<InvoiceMarket>({domestic, foreign});
    return list;
}

InvoiceMarket InvoiceMarket::fromDatabase(QStringView code)
{
    // Only the exact text "foreign" gives the foreign market.
    return code == u"foreign" ? foreign : domestic;
}

QString InvoiceMarket::code() const
{
    return m_value == foreign ? QStringLiteral("foreign") : QStringLiteral("domestic");
}

// --- InvoiceType

const QList<InvoiceType> &InvoiceType::values()
{
    static const QList<InvoiceType> list = allOf<InvoiceType>({simple, detailed});
    return list;
}

InvoiceType InvoiceType::fromDatabase(QStringView code)
{
    if (code == u"simple")
        return simple;
    if (code == u"detailed")
        return detailed;
    // There is no fallback because the type decides which discounts count towards the total.
    throw ArgumentError(QStringLiteral("invoiceType"),
                        QStringLiteral("Nepoznat tip stavki: „") + code.toString() + QStringLiteral("“."));
}

QString InvoiceType::code() const
{
    return m_value == simple ? QStringLiteral("simple") : QStringLiteral("detailed");
}

// --- InvoiceLanguage

const QList<InvoiceLanguage> &InvoiceLanguage::values()
{
    static const QList<InvoiceLanguage> list = allOf<InvoiceLanguage>({serbian, english});
    return list;
}

InvoiceLanguage InvoiceLanguage::fromDatabase(QStringView code)
{
    // The codes are the short "en" and "sr", not the enumerator names; anything but "en" reads as
    // Serbian.
    return code == u"en" ? english : serbian;
}

QString InvoiceLanguage::code() const
{
    return m_value == english ? QStringLiteral("en") : QStringLiteral("sr");
}

// --- InvoiceTurnoverKind

const QList<InvoiceTurnoverKind> &InvoiceTurnoverKind::values()
{
    static const QList<InvoiceTurnoverKind> list = allOf<InvoiceTurnoverKind>({service, goods});
    return list;
}

InvoiceTurnoverKind InvoiceTurnoverKind::fromStorage(QStringView code)
{
    return code == u"goods" ? goods : service;
}

InvoiceTurnoverKind InvoiceTurnoverKind::fromCatalog(QStringView catalogKind)
{
    // The catalog says "product" where storage says "goods". The two readers are not
    // interchangeable: "goods" passed here gives service, as does "product" passed to fromStorage.
    return catalogKind == u"product" ? goods : service;
}

QString InvoiceTurnoverKind::code() const
{
    return m_value == goods ? QStringLiteral("goods") : QStringLiteral("service");
}

QString InvoiceTurnoverKind::label() const
{
    // Display text only; fromStorage does not recognise it, so code() is the form to store.
    return m_value == goods ? QStringLiteral("Roba") : QStringLiteral("Usluga");
}

} // namespace korvik::invoices
