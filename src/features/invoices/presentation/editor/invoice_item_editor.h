#pragma once

#include "features/invoices/domain/invoice_enums.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvik::forms {
class FormField;
}

namespace korvik::invoices {

class InvoiceItemFields;
class InvoiceUnitField;
class ServiceDescriptionField;
class ServiceHistory;

// The card of one item row. Made once per row and kept, with its inputs, until the row goes:
// refresh() only pushes the row's texts where they differ and never takes the focus, so
// typing, the caret and the undo history survive every refresh and the removal of the rows
// before it.
class InvoiceItemEditor : public QFrame
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void()> onSelect;
        std::function<void()> onRemove;
        std::function<void()> onCatalog;
        // Every edit, after the row took it (the page validates it once issuing was tried).
        std::function<void(forms::FormField *field)> onEdited;
    };
    struct View
    {
        InvoiceType invoiceType = InvoiceType::detailed;
        QString currency = QStringLiteral("RSD");
        bool enabled = true;
        int number = 1;
        bool selected = false;
        bool showLineDiscount = true;
        bool removable = false;
        bool operator==(const View &) const = default;
    };

    InvoiceItemEditor(InvoiceItemFields *fields, Callbacks callbacks, QWidget *parent = nullptr);

    InvoiceItemFields *fields() const { return m_fields; }
    // `revision` is the row's change number in the page state: a card whose row and view
    // are as at its last refresh has nothing to push (typing in one row leaves the others).
    void refresh(const View &view, quint64 revision);
    // The card's validated inputs, in form order (the page's form holds them).
    QList<forms::FormField *> formFields() const;
    void setServiceHistory(const ServiceHistory &history);

    QLineEdit *priceInput() const { return m_price; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutValues();
    void edited(forms::FormField *field);

    InvoiceItemFields *m_fields;
    Callbacks m_callbacks;
    View m_view;
    bool m_hasView = false;
    quint64 m_revision = 0;
    // What the amounts line was computed from (quantity, price, discount, currency).
    QString m_amountsInputs;
    bool m_selected = false;
    QPushButton *m_select;
    QToolButton *m_menu;
    QToolButton *m_remove;
    ServiceDescriptionField *m_descriptionField;
    QWidget *m_description;
    QCheckBox *m_catalog;
    QWidget *m_values;
    QLineEdit *m_quantity;
    QLineEdit *m_price;
    QLineEdit *m_discount;
    forms::FormField *m_quantityField;
    InvoiceUnitField *m_unitField;
    forms::FormField *m_priceField;
    forms::FormField *m_discountField;
    QLabel *m_amounts;
};

} // namespace korvik::invoices
