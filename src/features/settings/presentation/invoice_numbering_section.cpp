/*
 * Turns a set of input controls into an invoice number format and back. fill() puts stored
 * settings into the controls; from then on a user's edit runs applyFormat(), which rebuilds the
 * complete format and writes it into the shared draft. The draft answers with its changed signal,
 * and showSample() then renders the next number. The document name goes to the draft by its own
 * path, since it is no part of the number format. The m_filling flag separates the two directions,
 * so values being loaded are not written back as edits.
 */
#include "features/settings/presentation/invoice_numbering_section.h"

#include "app/design/design_grid.h"
#include "app/design/field_wheel.h"
#include "app/design/trevalo_segmented_control.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace korvik::settings {

using Element = invoices::InvoiceNumberFormat::Element;

namespace {

// Upper end of the digits spin box and of the clamp in fill(); both use this constant so that a
// loaded value fits the control's range.
constexpr int kMaxDigits = 10;

// The element orders offered: every order of the three elements, then the two without the
// label (the order of a new company). A stored order outside these is added when it is read.
const QList<QList<Element>> &offeredOrders()
{
    // Three elements give 3 × 2 × 1 = 6 orders, and the two without the label make 8. Entries are
    // matched by their content and not by their position, so their sequence here only decides how
    // the list looks.
    static const QList<QList<Element>> orders = {
        {Element::label, Element::sequence, Element::year},
        {Element::label, Element::year, Element::sequence},
        {Element::sequence, Element::label, Element::year},
        {Element::sequence, Element::year, Element::label},
        {Element::year, Element::label, Element::sequence},
        {Element::year, Element::sequence, Element::label},
        {Element::sequence, Element::year},
        {Element::year, Element::sequence},
    };
    return orders;
}

QString elementName(Element element)
{
    switch (element) {
    case Element::label:
        return QStringLiteral("Oznaka");
    case Element::sequence:
        return QStringLiteral("Redni broj");
    case Element::year:
        return QStringLiteral("Godina");
    }
    // Reached only by a value outside the enumerators, such as one cast from a stored integer; its
    // name is then empty.
    return {};
}

// {sequence, year} becomes "Redni broj – Godina".
QString orderLabel(const QList<Element> &order)
{
    QStringList names;
    for (Element element : order)
        names << elementName(element);
    return names.join(QStringLiteral(" – "));
}

// Packs the order as a list of integers, so that findData() in fill() can compare a stored order
// with the items by value. orderFrom() is the inverse, and the two must change together.
QVariant orderValue(const QList<Element> &order)
{
    QVariantList values;
    for (Element element : order)
        values << int(element);
    return values;
}

// An invalid QVariant, which currentData() gives when nothing is selected, yields an empty order.
QList<Element> orderFrom(const QVariant &value)
{
    QList<Element> order;
    for (const QVariant &element : value.toList())
        order << Element(element.toInt());
    return order;
}

} // namespace

InvoiceNumberingSection::InvoiceNumberingSection(InvoiceSettingsDraft *draft, QWidget *parent)
    : QWidget(parent), m_draft(draft)
{
    m_documentName = design::makeTrevaloSegmentedControl<QString>(
        {{QStringLiteral("Faktura"), QStringLiteral("Faktura")}, {QStringLiteral("Račun"), QStringLiteral("Račun")}},
        QStringLiteral("Faktura"), [this](const QString &name) {
            m_documentName->setSelected(name);
            m_draft->update([name](InvoiceSettings &settings) { settings.noteLibrary.documentName = name; });
        });
    m_documentName->setObjectName(QStringLiteral("invoiceSettings-documentName"));

    m_prefix = new QLineEdit;
    m_prefix->setObjectName(QStringLiteral("invoiceSettings-prefix"));
    m_prefix->setPlaceholderText(QStringLiteral("npr. INV"));
    m_digits = new QSpinBox;
    design::takeWheelOnlyWhenFocused(m_digits);
    m_digits->setObjectName(QStringLiteral("invoiceSettings-digits"));
    m_digits->setRange(1, kMaxDigits);
    m_yearDigits = design::makeTrevaloSegmentedControl<int>(
        {{2, QStringLiteral("2 cifre")}, {4, QStringLiteral("4 cifre")}}, 4, [this](const int &digits) {
            // The selection has to be set first, because applyFormat() reads the digits back from
            // the control and not from this argument.
            m_yearDigits->setSelected(digits);
            applyFormat();
        });
    m_yearDigits->setObjectName(QStringLiteral("invoiceSettings-yearDigits"));
    m_order = new QComboBox;
    design::takeWheelOnlyWhenFocused(m_order);
    m_order->setObjectName(QStringLiteral("invoiceSettings-order"));
    for (const QList<Element> &order : offeredOrders())
        m_order->addItem(orderLabel(order), orderValue(order));
    m_separator1 = new QLineEdit;
    m_separator1->setObjectName(QStringLiteral("invoiceSettings-separator1"));
    m_separator2 = new QLineEdit;
    m_separator2->setObjectName(QStringLiteral("invoiceSettings-separator2"));
    m_sample = new QLabel;
    m_sample->setObjectName(QStringLiteral("invoiceSettings-sample"));
    // Enlarges the sample by a quarter in whichever unit the font uses: 10 pt becomes 12.5 pt, and
    // 13 px becomes 65 / 4 = 16 px in whole numbers. Multiplying before dividing matters, as 5 / 4
    // alone would be 1.
    QFont strong = m_sample->font();
    // The theme may size fonts in pixels, which leaves the point size at -1.
    if (strong.pointSizeF() > 0)
        strong.setPointSizeF(strong.pointSizeF() * 1.25);
    else if (strong.pixelSize() > 0)
        strong.setPixelSize(strong.pixelSize() * 5 / 4);
    strong.setWeight(QFont::DemiBold);
    m_sample->setFont(strong);

    // Connected only after the controls are set up. setRange() lifts the spin box from 0 to 1 and
    // the first addItem() selects index 0; both emit change signals, which would otherwise run
    // applyFormat() while the separator fields do not exist yet.
    connect(m_prefix, &QLineEdit::textChanged, this, &InvoiceNumberingSection::applyFormat);
    connect(m_digits, &QSpinBox::valueChanged, this, &InvoiceNumberingSection::applyFormat);
    connect(m_order, &QComboBox::currentIndexChanged, this, &InvoiceNumberingSection::applyFormat);
    connect(m_separator1, &QLineEdit::textChanged, this, &InvoiceNumberingSection::applyFormat);
    connect(m_separator2, &QLineEdit::textChanged, this, &InvoiceNumberingSection::applyFormat);
    // Listens to the draft instead of the controls, so the sample is rendered after the new format
    // has been stored.
    connect(m_draft, &InvoiceSettingsDraft::changed, this, &InvoiceNumberingSection::showSample);

    auto *grid = new design::DesignGrid({labelledInput(QStringLiteral("Oznaka (prefiks)"), m_prefix),
                                         labelledInput(QStringLiteral("Cifara rednog broja"), m_digits),
                                         labelledInput(QStringLiteral("Godina"), m_yearDigits),
                                         labelledInput(QStringLiteral("Redosled elemenata"), m_order),
                                         labelledInput(QStringLiteral("Separator 1"), m_separator1),
                                         labelledInput(QStringLiteral("Separator 2"), m_separator2)},
                                        200, 3);
    auto *sampleRow = new QWidget;
    auto *sampleColumn = new QVBoxLayout(sampleRow);
    sampleColumn->setContentsMargins(0, 0, 0, 0);
    sampleColumn->setSpacing(2);
    sampleColumn->addWidget(new QLabel(QStringLiteral("Sledeći broj fakture")));
    sampleColumn->addWidget(m_sample);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(settingsCard(QStringLiteral("Naziv dokumenta"), m_documentName));
    auto *numbering = new QWidget;
    auto *numberingColumn = new QVBoxLayout(numbering);
    numberingColumn->setContentsMargins(0, 0, 0, 0);
    numberingColumn->setSpacing(12);
    numberingColumn->addWidget(grid);
    numberingColumn->addWidget(sampleRow);
    column->addWidget(settingsCard(QStringLiteral("Numeracija"), numbering));
}

void InvoiceNumberingSection::fill(const InvoiceSettings &settings)
{
    // The setters below emit the signals that applyFormat() is connected to. Without this flag the
    // first changed field would write a mix of the new prefix and the previous digits, order and
    // separators into the draft.
    m_filling = true;
    const invoices::InvoiceNumberFormat &format = settings.numberFormat;
    // Settings without a document name show "Faktura", the same fallback the sample document uses,
    // so control and preview agree.
    m_documentName->setSelected(settings.documentName().value_or(QStringLiteral("Faktura")));
    m_prefix->setText(format.label());
    // A stored digit count outside 1 to 10 is shown at the nearest limit, for example 12 as 10.
    // The draft keeps 12 until a control is edited, when applyFormat() writes what the controls
    // show.
    m_digits->setValue(int(std::clamp<qint64>(format.sequenceDigits(), 1, kMaxDigits)));
    m_yearDigits->setSelected(format.yearDigits() == 2 ? 2 : 4);
    int index = m_order->findData(orderValue(format.order()));
    // An order missing from the list is appended and selected, so that opening the page does not
    // replace it. A later fill() with the same order finds that item and adds no second one.
    if (index < 0) {
        m_order->addItem(orderLabel(format.order()), orderValue(format.order()));
        index = m_order->count() - 1;
    }
    m_order->setCurrentIndex(index);
    m_separator1->setText(format.separator1());
    m_separator2->setText(format.separator2());
    m_filling = false;
    showSample();
}

void InvoiceNumberingSection::applyFormat()
{
    if (m_filling)
        return;
    // The format is built anew from the controls on each edit, so a new part of the format must be
    // read here and also set in fill(), or an edit elsewhere would drop it.
    const invoices::InvoiceNumberFormat format(m_prefix->text(), m_digits->value(), m_yearDigits->selected().toInt(),
                                               orderFrom(m_order->currentData()), m_separator1->text(),
                                               m_separator2->text());
    m_draft->update([format](InvoiceSettings &settings) { settings.numberFormat = format; });
}

void InvoiceNumberingSection::showSample()
{
    // Before loading, the draft holds only its initial number 1 and year 0, so the label stays
    // empty instead of showing a number made from them.
    m_sample->setText(m_draft->isLoaded() ? m_draft->sampleNumber() : QString());
}

} // namespace korvik::settings
