#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The stored enumerations of a document. Each is a small value class around its enum, so the
// values read as `InvoiceStatus::paid`, a switch sees the enum, and the reader of the stored
// text is `InvoiceStatus::fromDatabase`. The declaration order is the order of the values.

namespace korvik::invoices {

class InvoiceStatus
{
public:
    enum Value { draft, sent, paid, invoiced, cancelled };

    constexpr InvoiceStatus(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }     // NOLINT(google-explicit-constructor)

    static const QList<InvoiceStatus> &values();
    // The value whose code equals the stored text; any other text throws ArgumentError.
    static InvoiceStatus fromDatabase(QStringView code);
    // The stored code, which is the value's name ("draft", "sent", ...).
    QString code() const;

private:
    Value m_value;
};

class InvoiceDocumentKind
{
public:
    enum Value { invoice, proforma, advance };

    constexpr InvoiceDocumentKind(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }           // NOLINT(google-explicit-constructor)

    static const QList<InvoiceDocumentKind> &values();
    // Any text but "proforma" and "advance" reads as invoice.
    static InvoiceDocumentKind fromDatabase(QStringView code);
    QString code() const;
    // "Faktura", "Predračun", "Avansni račun".
    QString label() const;

private:
    Value m_value;
};

class InvoiceMarket
{
public:
    enum Value { domestic, foreign };

    constexpr InvoiceMarket(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }     // NOLINT(google-explicit-constructor)

    static const QList<InvoiceMarket> &values();
    // Any text but "foreign" reads as domestic.
    static InvoiceMarket fromDatabase(QStringView code);
    QString code() const;

private:
    Value m_value;
};

// The item layout: simple (description and price, one discount for the document) or
// detailed (quantity, unit, price and a discount per line).
class InvoiceType
{
public:
    enum Value { simple, detailed };

    constexpr InvoiceType(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }   // NOLINT(google-explicit-constructor)

    static const QList<InvoiceType> &values();
    // Read by name: "simple" or "detailed"; any other text throws ArgumentError.
    static InvoiceType fromDatabase(QStringView code);
    QString code() const;

private:
    Value m_value;
};

// The language of the printed document, stored as "sr" and "en".
class InvoiceLanguage
{
public:
    enum Value { serbian, english };

    constexpr InvoiceLanguage(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }       // NOLINT(google-explicit-constructor)

    static const QList<InvoiceLanguage> &values();
    // Any text but "en" reads as serbian.
    static InvoiceLanguage fromDatabase(QStringView code);
    QString code() const;

private:
    Value m_value;
};

class InvoiceTurnoverKind
{
public:
    enum Value { service, goods };

    constexpr InvoiceTurnoverKind(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }           // NOLINT(google-explicit-constructor)

    static const QList<InvoiceTurnoverKind> &values();
    // goods only for "goods"; anything else is service.
    static InvoiceTurnoverKind fromStorage(QStringView code);
    // goods only for the catalog kind "product"; anything else is service.
    static InvoiceTurnoverKind fromCatalog(QStringView catalogKind);
    QString code() const;
    // "Usluga", "Roba".
    QString label() const;

private:
    Value m_value;
};

} // namespace korvik::invoices
