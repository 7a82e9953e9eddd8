/*
 * Shows the default type, currency, turnover kind and payment term of new invoices and writes a
 * user's choice into the shared draft at once. fill() goes the other way and sets the controls
 * from given settings. The segmented controls and the payment-terms field are set to the picked
 * value by their own handlers here, while the currency box changes by itself. Only the currency
 * handler looks at m_filling, because a combo box also signals when the program changes it.
 */
#include "features/settings/presentation/invoice_defaults_section.h"

#include "app/design/design_grid.h"
#include "app/design/field_wheel.h"
#include "app/design/trevalo_segmented_control.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/invoices/domain/invoice_payment_term.h"
#include "features/invoices/presentation/editor/invoice_payment_terms_field.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace korvik::settings {

using invoices::InvoiceTurnoverKind;
using invoices::InvoiceType;

InvoiceDefaultsSection::InvoiceDefaultsSection(InvoiceSettingsDraft *draft, QWidget *parent)
    : QWidget(parent), m_draft(draft)
{
    // The callback reads m_invoiceType, which is assigned from this call's result, so it must not
    // run before the factory has returned. The detailed type is only the starting selection until
    // fill() sets the stored one.
    m_invoiceType = design::makeTrevaloSegmentedControl<int>({{int(InvoiceType::simple), QStringLiteral("Jednostavna")},
                                                              {int(InvoiceType::detailed), QStringLiteral("Detaljna")}},
                                                             int(InvoiceType::detailed), [this](const int &type) {
                                                                 // The control is moved to the picked segment before
                                                                 // the draft is changed; the segments are keyed by
                                                                 // int, so the number is turned back into the enum
                                                                 // value for the settings.
                                                                 m_invoiceType->setSelected(type);
                                                                 m_draft->update([type](InvoiceSettings &settings) {
                                                                     settings.defaultInvoiceType =
                                                                         InvoiceType::Value(type);
                                                                 });
                                                             });
    m_invoiceType->setObjectName(QStringLiteral("invoiceSettings-invoiceType"));

    m_currency = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_currency);
    m_currency->setObjectName(QStringLiteral("invoiceSettings-currency"));
    // The first item added to an empty combo box becomes current and signals a text change. The
    // handler is connected after this, so that currency does not overwrite the one in the draft.
    m_currency->addItems(catalog::catalogCurrencies());
    connect(m_currency, &QComboBox::currentTextChanged, this, [this](const QString &currency) {
        if (m_filling)
            return;
        m_draft->update([currency](InvoiceSettings &settings) { settings.defaultCurrency = currency; });
    });

    QList<design::TrevaloSegment<int>> kinds;
    // The segments come from the enum's own list of values, so a kind added there appears here
    // with its label.
    for (InvoiceTurnoverKind kind : InvoiceTurnoverKind::values())
        kinds.append({int(kind), kind.label()});
    m_turnoverKind =
        design::makeTrevaloSegmentedControl<int>(kinds, int(InvoiceTurnoverKind::service), [this](const int &kind) {
            m_turnoverKind->setSelected(kind);
            m_draft->update(
                [kind](InvoiceSettings &settings) { settings.defaultTurnoverKind = InvoiceTurnoverKind::Value(kind); });
        });
    m_turnoverKind->setObjectName(QStringLiteral("invoiceSettings-turnoverKind"));

    // The editor's field in its defaults mode: "Izabrati datum" is a valid default here.
    m_paymentTerms = new invoices::InvoicePaymentTermsField(true);
    connect(m_paymentTerms, &invoices::InvoicePaymentTermsField::termChanged, this,
            [this](const invoices::InvoicePaymentTerm &term) {
                // The term is shown in the field first; the draft then gets its storage text, not
                // the term, and fill() turns that text back into a term with fromDefault().
                m_paymentTerms->setTerm(term);
                const QString stored = term.storageLabel();
                m_draft->update([stored](InvoiceSettings &settings) { settings.defaultPaymentTerms = stored; });
            });

    auto *grid =
        new design::DesignGrid({labelledInput(QStringLiteral("Tip fakture"), m_invoiceType),
                                labelledInput(QStringLiteral("Valuta"), m_currency),
                                labelledInput(QStringLiteral("Vrsta prometa"), m_turnoverKind), m_paymentTerms},
                               260, 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(settingsCard(QStringLiteral("Podrazumevane vrednosti"), grid));
}

// Raises m_filling for the whole pass, so that selecting the currency is not taken for an edit and
// written to the draft.
void InvoiceDefaultsSection::fill(const InvoiceSettings &settings)
{
    m_filling = true;
    m_invoiceType->setSelected(int(settings.defaultInvoiceType));
    // A stored currency the catalogue does not list is added, because selecting a missing text in
    // a box that cannot be edited does nothing. If CHF were stored but not listed, the box would
    // otherwise go on showing another currency while the settings held CHF. The added entry stays,
    // so a later fill finds it and adds no duplicate.
    if (m_currency->findText(settings.defaultCurrency) < 0)
        m_currency->addItem(settings.defaultCurrency);
    m_currency->setCurrentText(settings.defaultCurrency);
    m_turnoverKind->setSelected(int(settings.defaultTurnoverKind));
    // A stored text the field cannot show is kept as it is until a term is chosen.
    m_paymentTerms->setTerm(invoices::InvoicePaymentTerm::fromDefault(settings.defaultPaymentTerms));
    m_filling = false;
}

} // namespace korvik::settings
