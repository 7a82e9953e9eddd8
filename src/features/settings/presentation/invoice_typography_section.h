#pragma once

#include "features/settings/domain/invoice_pdf_layout.h"
#include "features/settings/domain/invoice_typography.h"

#include <QMap>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;

namespace korvik::settings {

class InvoiceSettingsDraft;
struct InvoiceSettings;

// The fonts of the PDF's text sections (the faces shipped with the program, a size or the
// theme's, a weight or the theme's) and the offsets of its blocks in millimetres.
class InvoiceTypographySection : public QWidget
{
    Q_OBJECT

public:
    // The size box's lowest value, shown as "Podrazumevano".
    static constexpr double themeSizeValue = InvoiceTextStyle::minSizePt - 1;

    explicit InvoiceTypographySection(InvoiceSettingsDraft *draft, QWidget *parent = nullptr);

    void fill(const InvoiceSettings &settings);

    QComboBox *family(InvoiceTextSection section) const { return m_family.value(section); }
    QDoubleSpinBox *size(InvoiceTextSection section) const { return m_size.value(section); }
    QComboBox *weight(InvoiceTextSection section) const { return m_weight.value(section); }
    QDoubleSpinBox *offsetX(InvoicePdfBlock block) const { return m_dx.value(block); }
    QDoubleSpinBox *offsetY(InvoicePdfBlock block) const { return m_dy.value(block); }

private:
    QWidget *buildFonts();
    QWidget *buildOffsets();
    void applyStyle(InvoiceTextSection section);
    void applyOffset(InvoicePdfBlock block);

    InvoiceSettingsDraft *m_draft;
    bool m_filling = false;
    QMap<InvoiceTextSection, QComboBox *> m_family;
    QMap<InvoiceTextSection, QDoubleSpinBox *> m_size;
    QMap<InvoiceTextSection, QComboBox *> m_weight;
    QMap<InvoicePdfBlock, QDoubleSpinBox *> m_dx;
    QMap<InvoicePdfBlock, QDoubleSpinBox *> m_dy;
};

} // namespace korvik::settings
