#pragma once

#include "features/invoices/domain/invoice_enums.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvik::database {
struct CatalogItem;
struct InvoiceItem;
} // namespace korvik::database
namespace korvik::forms {
class DescriptionController;
}

namespace korvik::invoices {

// The texts of an item row as they are made.
struct InvoiceItemValues
{
    QString description;
    std::optional<QString> descriptionJson;
    QString quantity = QStringLiteral("1");
    QString unit;
    QString price;
    QString discount = QStringLiteral("0");
    std::optional<InvoiceTurnoverKind> turnoverKind;
};

// The editable texts of one item row, owned by the editor state and edited by one row card.
// Every setter that changes something emits changed(); the state listens and marks itself
// changed, so the page refreshes once for any number of edits in one turn.
class InvoiceItemFields : public QObject
{
    Q_OBJECT

public:
    using Values = InvoiceItemValues;

    explicit InvoiceItemFields(const Values &values = {}, QObject *parent = nullptr);
    ~InvoiceItemFields() override;

    // A stored item with the document's stored turnover-kind text: an item kind stored as
    // the empty text follows the document (absent), a missing one takes the document's.
    static std::unique_ptr<InvoiceItemFields> fromDatabase(const database::InvoiceItem &item,
                                                           const QString &documentTurnoverKind);
    static Values valuesOf(const database::InvoiceItem &item, const QString &documentTurnoverKind);
    // Name (and description on the next line) as plain text, unit, price; not for the
    // catalog; the kind from the catalog kind. Quantity and discount stay.
    void applyCatalog(const database::CatalogItem &item);

    forms::DescriptionController *description() const { return m_description; }
    // A number new at every change of the description, never the same for two rows (a row
    // made at a removed row's address must not pass for it): its formatted JSON is encoded
    // again only after one.
    quint64 descriptionRevision() const { return m_descriptionRevision; }
    const QString &quantity() const { return m_quantity; }
    const QString &unit() const { return m_unit; }
    const QString &price() const { return m_price; }
    const QString &discount() const { return m_discount; }
    bool catalog() const { return m_catalog; }
    const std::optional<InvoiceTurnoverKind> &turnoverKind() const { return m_turnoverKind; }

    void setQuantity(const QString &text);
    void setUnit(const QString &text);
    void setPrice(const QString &text);
    void setDiscount(const QString &text);
    void setCatalog(bool catalog);
    void setTurnoverKind(std::optional<InvoiceTurnoverKind> kind);

    // The price with two decimals; else with four, rounded half up to minor units; else 0.
    qint64 priceMinor() const;
    // The four-decimal price when the text is not a two-decimal one; else absent.
    std::optional<qint64> priceTenThousandths() const;
    // Quantity in thousandths, 0 when unreadable or negative.
    qint64 quantityMilli() const;
    // The discount in basis points, absent when unreadable (InvoiceDiscount::parse).
    std::optional<qint64> discountBasisPoints() const;

    // What the card shows under its discount: the discount and the net amount. Absent when
    // the amount would leave 64 bits (the card shows the refusal instead).
    struct LiveAmounts
    {
        qint64 discountMinor = 0;
        qint64 netMinor = 0;
    };
    std::optional<LiveAmounts> liveAmounts(QString *refusal = nullptr) const;

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &field, T value);
    struct ParsedPrice
    {
        qint64 minor = 0;
        std::optional<qint64> tenThousandths;
    };
    const ParsedPrice &parsedPrice() const;

    forms::DescriptionController *m_description;
    QString m_quantity;
    QString m_unit;
    QString m_price;
    QString m_discount;
    bool m_catalog = false;
    std::optional<InvoiceTurnoverKind> m_turnoverKind;
    quint64 m_descriptionRevision = 0;
    // The numbers read from the texts above, until the text changes.
    mutable std::optional<ParsedPrice> m_parsedPrice;
    mutable std::optional<qint64> m_parsedQuantity;
    mutable std::optional<std::optional<qint64>> m_parsedDiscount;
};

} // namespace korvik::invoices
