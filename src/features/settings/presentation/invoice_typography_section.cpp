/*
 * Builds two cards, one with a font, size and weight row per text section of the PDF and one with
 * a horizontal and a vertical offset per block, and keeps them in step with the shared settings
 * draft. fill() copies settings into the controls. An edit goes the other way, through
 * applyStyle() or applyOffset(), which read the edited row back whole and hand the draft a change
 * for that row. m_filling keeps the two directions apart, so that loading values is not taken for
 * an edit. The constructor fills the maps of controls that the other methods look up by section or
 * block.
 */
#include "features/settings/presentation/invoice_typography_section.h"

#include "app/design/field_wheel.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// The weight box: the theme's, regular, bold.
constexpr int kThemeWeight = 0;
constexpr int kRegular = 1;
constexpr int kBold = 2;

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The spin box clamps typed and loaded values to maxOffsetMm on either side of zero, so
// applyOffset() cannot read one beyond it. The arrows move by 0.5 mm, while the single decimal
// still lets 0.3 be typed.
QDoubleSpinBox *offsetBox(const QString &name)
{
    auto *box = new QDoubleSpinBox;
    design::takeWheelOnlyWhenFocused(box);
    box->setObjectName(name);
    box->setRange(-InvoiceBlockOffset::maxOffsetMm, InvoiceBlockOffset::maxOffsetMm);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

InvoiceTypographySection::InvoiceTypographySection(InvoiceSettingsDraft *draft, QWidget *parent)
    : QWidget(parent), m_draft(draft)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(settingsCard(QStringLiteral("Fontovi"), buildFonts()));
    layout->addWidget(settingsCard(QStringLiteral("Raspored blokova"), buildOffsets()));
}

QWidget *InvoiceTypographySection::buildFonts()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(heading(QStringLiteral("Deo dokumenta")), 0, 0);
    grid->addWidget(heading(QStringLiteral("Font")), 0, 1);
    grid->addWidget(heading(QStringLiteral("Veličina")), 0, 2);
    grid->addWidget(heading(QStringLiteral("Debljina")), 0, 3);
    int row = 1;
    for (InvoiceTextSection section : allInvoiceTextSections()) {
        const QString code = invoiceTextSectionCode(section);
        auto *family = new QComboBox;
        design::takeWheelOnlyWhenFocused(family);
        family->setObjectName(QStringLiteral("invoiceFont-family-") + code);
        for (InvoiceFontFamily face : allInvoiceFontFamilies())
            family->addItem(invoiceFontFamilyName(face), int(face));
        auto *size = new QDoubleSpinBox;
        design::takeWheelOnlyWhenFocused(size);
        size->setObjectName(QStringLiteral("invoiceFont-size-") + code);
        // The range starts one below the smallest real size; that extra lowest value stands for
        // "no size of its own" and is shown as the special text instead of a number.
        size->setRange(themeSizeValue, InvoiceTextStyle::maxSizePt);
        size->setDecimals(0);
        size->setSpecialValueText(QStringLiteral("Podrazumevano"));
        size->setSuffix(QStringLiteral(" pt"));
        auto *weight = new QComboBox;
        design::takeWheelOnlyWhenFocused(weight);
        weight->setObjectName(QStringLiteral("invoiceFont-weight-") + code);
        // The constants serve as item data and as positions: applyStyle() reads the data, but
        // fill() passes the same numbers to setCurrentIndex(). The items must therefore stay in
        // the order 0, 1, 2.
        weight->addItem(QStringLiteral("Podrazumevano"), kThemeWeight);
        weight->addItem(QStringLiteral("Obično"), kRegular);
        weight->addItem(QStringLiteral("Podebljano"), kBold);
        // Stored before the signals are connected, because applyStyle() looks up all three boxes
        // of the row whichever one changed.
        m_family.insert(section, family);
        m_size.insert(section, size);
        m_weight.insert(section, weight);
        grid->addWidget(new QLabel(invoiceTextSectionLabel(section)), row, 0);
        grid->addWidget(family, row, 1);
        grid->addWidget(size, row, 2);
        grid->addWidget(weight, row, 3);
        ++row;
        // Connected only once the items are in: the first addItem() moves a combo box from index
        // -1 to 0, and with m_filling still false that would send a style to the draft during
        // construction.
        connect(family, &QComboBox::currentIndexChanged, this, [this, section] { applyStyle(section); });
        connect(size, &QDoubleSpinBox::valueChanged, this, [this, section] { applyStyle(section); });
        connect(weight, &QComboBox::currentIndexChanged, this, [this, section] { applyStyle(section); });
    }
    grid->setColumnStretch(1, 1);
    return box;
}

QWidget *InvoiceTypographySection::buildOffsets()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(heading(QStringLiteral("Blok")), 0, 0);
    grid->addWidget(heading(QStringLiteral("Levo / desno")), 0, 1);
    grid->addWidget(heading(QStringLiteral("Gore / dole")), 0, 2);
    int row = 1;
    for (InvoicePdfBlock block : allInvoicePdfBlocks()) {
        const QString code = invoicePdfBlockCode(block);
        QDoubleSpinBox *dx = offsetBox(QStringLiteral("invoiceOffset-dx-") + code);
        QDoubleSpinBox *dy = offsetBox(QStringLiteral("invoiceOffset-dy-") + code);
        m_dx.insert(block, dx);
        m_dy.insert(block, dy);
        grid->addWidget(new QLabel(invoicePdfBlockLabel(block)), row, 0);
        grid->addWidget(dx, row, 1);
        grid->addWidget(dy, row, 2);
        ++row;
        connect(dx, &QDoubleSpinBox::valueChanged, this, [this, block] { applyOffset(block); });
        connect(dy, &QDoubleSpinBox::valueChanged, this, [this, block] { applyOffset(block); });
    }
    // After the loop row is one past the last block, so the hint sits below the table and spans
    // its three columns.
    auto *hint = new QLabel(QStringLiteral("Pomeraj udesno i nadole je pozitivan, najviše 50 mm."));
    hint->setWordWrap(true);
    grid->addWidget(hint, row, 0, 1, 3);
    return box;
}

void InvoiceTypographySection::fill(const InvoiceSettings &settings)
{
    // The setters below emit their change signals at once. Without the flag the first one would
    // run applyStyle() on a half-filled row and write its mix of new and old values to the draft.
    m_filling = true;
    for (InvoiceTextSection section : allInvoiceTextSections()) {
        const InvoiceTextStyle style = settings.branding.typography.styleOf(section);
        m_family[section]->setCurrentIndex(m_family[section]->findData(int(style.family)));
        m_size[section]->setValue(style.sizePt.value_or(themeSizeValue));
        // Three states in one box: an unset bold selects 0, false selects 1 and true selects 2;
        // applyStyle() maps them back the same way.
        m_weight[section]->setCurrentIndex(style.bold ? (*style.bold ? kBold : kRegular) : kThemeWeight);
    }
    for (InvoicePdfBlock block : allInvoicePdfBlocks()) {
        const InvoiceBlockOffset offset = settings.branding.layout.offsetOf(block);
        m_dx[block]->setValue(offset.dxMm);
        m_dy[block]->setValue(offset.dyMm);
    }
    m_filling = false;
}

void InvoiceTypographySection::applyStyle(InvoiceTextSection section)
{
    if (m_filling)
        return;
    // Starts from an empty style, so a size or weight left at the theme's choice stays unset
    // rather than keeping an earlier value.
    InvoiceTextStyle style;
    style.family = InvoiceFontFamily(m_family[section]->currentData().toInt());
    const double size = m_size[section]->value();
    // Were the smallest size 6, the box would start at 5: 5 leaves sizePt unset, 6 and above are
    // stored.
    if (size >= InvoiceTextStyle::minSizePt)
        style.sizePt = size;
    const int weight = m_weight[section]->currentData().toInt();
    if (weight != kThemeWeight)
        style.bold = weight == kBold;
    // Only this section's style is replaced, on the typography the draft holds at that moment; the
    // other sections keep theirs.
    m_draft->update([section, style](InvoiceSettings &settings) {
        settings.branding.typography = settings.branding.typography.withStyle(section, style);
    });
}

void InvoiceTypographySection::applyOffset(InvoicePdfBlock block)
{
    if (m_filling)
        return;
    // Both axes are read even if one changed, since the layout takes a block's offset as a pair.
    const InvoiceBlockOffset offset{m_dx[block]->value(), m_dy[block]->value()};
    m_draft->update([block, offset](InvoiceSettings &settings) {
        settings.branding.layout = settings.branding.layout.withOffset(block, offset);
    });
}

} // namespace korvik::settings
