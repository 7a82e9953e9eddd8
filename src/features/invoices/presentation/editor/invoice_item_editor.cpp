/*
 * Builds the card of one invoice row and keeps it in step with the row's texts. Data runs two
 * ways: an edit in an input is written to the shared InvoiceItemFields first and then reported
 * through the callbacks, while refresh() carries the row's texts and the View back into the
 * widgets. The validators read m_view, so what they demand follows the document type given at the
 * last refresh. Field widths are computed by layoutValues(), which runs on a resize and again when
 * a refresh changes which fields are shown.
 */
#include "features/invoices/presentation/editor/invoice_item_editor.h"

#include "app/design/design_icons.h"
#include "app/design/design_top_bar.h"
#include "app/design/flow_layout.h"
#include "app/design/height_cached_layout.h"
#include "app/design/line_count_label.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_item_fields.h"
#include "features/invoices/presentation/editor/invoice_unit_field.h"
#include "features/invoices/presentation/editor/service_description_edit.h"
#include "features/invoices/presentation/editor/service_description_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace names = editor_names;
using forms::FormField;

namespace {

// The hint merely suggests a numeric keyboard to input methods and rejects no characters, so the
// input can hold any text and the validators have to judge it.
QLineEdit *decimalInput(const QString &name)
{
    auto *input = new QLineEdit;
    input->setObjectName(name);
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return input;
}

// Derives the box's object name from the input's, so the input must be named before it is passed
// in. A required field gets the plain label text as well as the custom label; refresh() later
// compares that plain text for the price.
FormField *field(QWidget *input, const QString &label, bool required)
{
    auto *result = new FormField(input);
    result->setObjectName(input->objectName() + QStringLiteral("Box"));
    result->setLabelText(label);
    if (required)
        result->setCustomLabel(new forms::RequiredFieldLabel(label));
    return result;
}

// QLineEdit::setText() moves the caret to the end and drops the undo history, so an equal text is
// left alone. A differing text is written with the input's signals held back, so nothing connected
// to it takes the write for an edit.
void push(QLineEdit *input, const QString &text)
{
    if (input->text() == text)
        return;
    const QSignalBlocker blocker(input);
    input->setText(text);
}

} // namespace

// The row is held by plain pointer and not owned: the lambdas below and refresh() dereference it,
// so it must stay alive as long as the card is used. Until the first refresh() the validators work
// with a default View, that is a detailed document with line discounts.
InvoiceItemEditor::InvoiceItemEditor(InvoiceItemFields *fields, Callbacks callbacks, QWidget *parent)
    : QFrame(parent), m_fields(fields), m_callbacks(std::move(callbacks))
{
    setProperty("role", QStringLiteral("itemCard"));
    // Twenty cards in one scroll area: each answers its height from memory while it is unchanged.
    auto *column = new design::HeightCachedColumn(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_select = new QPushButton;
    m_select->setObjectName(names::itemSelect);
    m_select->setProperty("variant", QStringLiteral("text"));
    connect(m_select, &QPushButton::clicked, this, [this] { m_callbacks.onSelect(); });
    m_menu = design::makeDesignIconButton(design::designIcon(design::DesignIcon::MoreHorizontal),
                                          QStringLiteral("Akcije stavke"));
    m_menu->setObjectName(QStringLiteral("itemMenu"));
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent to
    // have it deleted along with it.
    auto *menu = new QMenu(m_menu);
    QAction *catalogAction = menu->addAction(QStringLiteral("Katalog"));
    catalogAction->setObjectName(QStringLiteral("itemMenuCatalog"));
    connect(catalogAction, &QAction::triggered, this, [this] { m_callbacks.onCatalog(); });
    m_menu->setMenu(menu);
    // The button has no click action of its own; with InstantPopup a press opens the menu at once.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_remove = design::makeDesignIconButton(design::designIcon(design::DesignIcon::Delete), QStringLiteral("Ukloni"));
    m_remove->setObjectName(names::itemRemove);
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onRemove)
            m_callbacks.onRemove();
    });
    header->addWidget(m_select);
    header->addStretch(1);
    header->addWidget(m_menu);
    header->addWidget(m_remove);
    column->addLayout(header);

    m_descriptionField = new ServiceDescriptionField(fields->description());
    m_description = m_descriptionField->edit();
    // The description, the unit drop-down and the three line edits all send their events through
    // eventFilter(), which is how focusing one of them selects the row.
    m_description->installEventFilter(this);
    column->addWidget(m_descriptionField);
    connect(m_descriptionField, &ServiceDescriptionField::changed, this, [this] { edited(m_descriptionField); });
    connect(m_descriptionField, &ServiceDescriptionField::selected, this, [this] { m_callbacks.onSelect(); });

    m_catalog = new QCheckBox(QStringLiteral("Sačuvaj u katalog za sledeći put"));
    m_catalog->setObjectName(names::itemCatalog);
    // toggled also fires for setChecked() from code, which is why refresh() blocks the box's
    // signals. The box has no FormField to validate, so onEdited receives null here and its
    // receiver must accept that.
    connect(m_catalog, &QCheckBox::toggled, this, [this](bool checked) {
        m_fields->setCatalog(checked);
        edited(nullptr);
    });
    column->addWidget(m_catalog);

    m_quantity = decimalInput(names::itemQuantity);
    m_price = decimalInput(names::itemPrice);
    m_discount = decimalInput(names::itemDiscount);
    m_quantityField = field(m_quantity, QStringLiteral("Količina"), true);
    m_unitField = new InvoiceUnitField;
    // A simple document has no units to check: its rows are stored as "kom".
    m_unitField->setValidator([this](const std::optional<QString> &) -> std::optional<QString> {
        if (m_view.invoiceType == InvoiceType::simple)
            return std::nullopt;
        // The text handed to the validator is ignored; the unit is read from the field itself.
        return InvoiceUnitField::validationMessage(m_unitField->unit());
    });
    m_priceField = field(m_price, QStringLiteral("Cena po jedinici (RSD)"), true);
    m_discountField = field(m_discount, QStringLiteral("Rabat %"), false);
    // Parsed in thousandths, so the smallest quantity accepted is one thousandth (value 1). Zero,
    // negative and unreadable texts get the same message. A simple document hides this field, so
    // its text must not block anything there.
    m_quantityField->setValidator([this](const std::optional<QString> &text) -> std::optional<QString> {
        if (m_view.invoiceType == InvoiceType::simple)
            return std::nullopt;
        const auto value = formatters::parseDecimalToMinor(text.value_or(QString()), 3);
        if (!value || *value < 1)
            return QStringLiteral("Unesite količinu veću od 0");
        return std::nullopt;
    });
    // The scale follows the document type: a simple document takes a price in hundredths, a
    // detailed one in ten-thousandths. The lowest accepted value is therefore 0.01 in the first
    // case and 0.0001 in the second.
    m_priceField->setValidator([this](const std::optional<QString> &text) -> std::optional<QString> {
        const int scale = m_view.invoiceType == InvoiceType::simple ? 2 : 4;
        const auto value = formatters::parseDecimalToMinor(text.value_or(QString()), scale);
        if (!value || *value < 1)
            return QStringLiteral("Unesite cenu veću od 0");
        return std::nullopt;
    });
    // The check applies under the same condition that makes refresh() show the field; otherwise a
    // text the user cannot see could refuse the row.
    m_discountField->setValidator([this](const std::optional<QString> &text) -> std::optional<QString> {
        if (m_view.invoiceType == InvoiceType::simple || !m_view.showLineDiscount)
            return std::nullopt;
        if (!InvoiceDiscount::parse(text.value_or(QString())))
            return QStringLiteral("Unesite rabat od 0 do 100%, najviše dve decimale.");
        return std::nullopt;
    });
    // textEdited fires for user input and not for setText(), so push() cannot loop back through
    // here. The row must take the text before edited() runs, since the receiver may read the row
    // at once. Price and discount follow the same order.
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_fields->setQuantity(text);
        edited(m_quantityField);
    });
    // The unit field splits the work over two signals: unitChanged carries the value into the row,
    // while changed reports the edit to the owner of the card.
    connect(m_unitField, &InvoiceUnitField::unitChanged, this,
            [this](const QString &unit) { m_fields->setUnit(unit); });
    connect(m_unitField, &InvoiceUnitField::changed, this, [this] { edited(m_unitField); });
    m_unitField->dropDown()->installEventFilter(this);
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_fields->setPrice(text);
        edited(m_priceField);
    });
    connect(m_discount, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_fields->setDiscount(text);
        edited(m_discountField);
    });
    for (QLineEdit *input : {m_quantity, m_price, m_discount})
        input->installEventFilter(this);

    // Two lines of figures that change at every keystroke in the fixed width of the card.
    m_amounts = new design::LineCountLabel;
    m_amounts->setObjectName(names::itemAmounts);
    m_amounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_values = new QWidget;
    // Its fields take their widths from this widget's own; as its minimum they would keep the
    // card from narrowing when the preview moves beside the form.
    m_values->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *flow = new design::FlowLayout(8, 8, m_values);
    // Quantity and unit share one parent so they can be hidden and sized as a unit. refresh() and
    // layoutValues() reach this widget through m_quantityField->parentWidget(), so putting another
    // wrapper around the quantity field would make them act on the wrong widget.
    auto *pair = new QWidget;
    pair->setObjectName(QStringLiteral("itemQuantityUnit"));
    auto *pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(8);
    pairLayout->addWidget(m_quantityField, 1);
    pairLayout->addWidget(m_unitField, 1);
    flow->addWidget(pair);
    flow->addWidget(m_priceField);
    flow->addWidget(m_discountField);
    flow->addWidget(m_amounts);
    column->addWidget(m_values);
}

// Includes fields that are currently hidden; their validators return no error while the document
// type or the discount setting hides them.
QList<FormField *> InvoiceItemEditor::formFields() const
{
    return {m_descriptionField, m_quantityField, m_unitField, m_priceField, m_discountField};
}

void InvoiceItemEditor::setServiceHistory(const ServiceHistory &history)
{
    m_descriptionField->setHistory(history);
    m_unitField->setHistory(history);
}

void InvoiceItemEditor::edited(FormField *changed)
{
    if (m_callbacks.onEdited)
        m_callbacks.onEdited(changed);
}

// Focus gained by mouse, keyboard or code selects the row. The event is only observed: the base
// implementation lets it pass, so the input still receives its focus.
bool InvoiceItemEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && m_callbacks.onSelect)
        m_callbacks.onSelect();
    return QFrame::eventFilter(watched, event);
}

void InvoiceItemEditor::refresh(const View &view, quint64 revision)
{
    // Revision 0 never counts as unchanged, so a caller passing 0 always gets a full push. The
    // view is compared as well, because selection, numbering or currency can change while the row
    // itself does not.
    if (m_hasView && revision != 0 && revision == m_revision && view == m_view)
        return;
    m_revision = revision;
    // Must be worked out before m_view is overwritten below. These two members decide which value
    // fields are visible and so how the width is shared.
    const bool layoutChanged =
        !m_hasView || view.invoiceType != m_view.invoiceType || view.showLineDiscount != m_view.showLineDiscount;
    m_view = view;
    m_hasView = true;
    const QString name = editor_names::item(view.number);
    if (objectName() != name)
        setObjectName(name);
    m_select->setText(QStringLiteral("Stavka ") + QString::number(view.number));
    m_menu->setVisible(view.enabled);
    m_remove->setVisible(view.removable);
    m_catalog->setVisible(view.enabled);
    if (m_catalog->isChecked() != m_fields->catalog()) {
        // Without the blocker, toggled would write the value back to the row and report an edit
        // the user never made.
        const QSignalBlocker blocker(m_catalog);
        m_catalog->setChecked(m_fields->catalog());
    }
    m_descriptionField->setEnabled(view.enabled);
    m_unitField->setEnabled(view.enabled);
    const bool detailed = view.invoiceType == InvoiceType::detailed;
    // Hides quantity and unit together through their shared parent.
    m_quantityField->parentWidget()->setVisible(detailed);
    m_discountField->setVisible(detailed && view.showLineDiscount);
    m_amounts->setVisible(detailed && view.showLineDiscount);
    for (QLineEdit *input : {m_quantity, m_price, m_discount})
        input->setEnabled(view.enabled);
    push(m_quantity, m_fields->quantity());
    if (m_unitField->unit() != m_fields->unit())
        m_unitField->setUnit(m_fields->unit());
    push(m_price, m_fields->price());
    push(m_discount, m_fields->discount());
    const QString priceLabel = QStringLiteral("Cena po jedinici (") + view.currency + QLatin1Char(')');
    // The label changes with the currency alone; comparing first avoids building a new
    // RequiredFieldLabel at every refresh.
    if (m_priceField->labelText() != priceLabel) {
        m_priceField->setLabelText(priceLabel);
        m_priceField->setCustomLabel(new forms::RequiredFieldLabel(priceLabel));
    }
    // The amounts read the row's quantity, price and discount: the nineteen rows a keystroke
    // did not touch keep their text without parsing their numbers again.
    const QString amountsInputs = m_fields->quantity() + QChar(0x1f) + m_fields->price() + QChar(0x1f) +
                                  m_fields->discount() + QChar(0x1f) + view.currency;
    // The separator keeps different inputs apart: quantity "1" with price "23" would otherwise
    // join to the same string as "12" with "3". isVisibleTo(this) ignores whether the card itself
    // is on screen yet, so the text is also computed before the first show. While the label is
    // hidden the stored inputs stay old, so changed numbers are picked up once it appears again.
    if (m_amounts->isVisibleTo(this) && amountsInputs != m_amountsInputs) {
        m_amountsInputs = amountsInputs;
        QString refusal;
        const auto amounts = m_fields->liveAmounts(&refusal);
        const QString text = amounts ? QStringLiteral("Rabat (") + view.currency + QStringLiteral("): ") +
                                           formatters::formatCurrency(amounts->discountMinor, view.currency) +
                                           QLatin1Char('\n') + QStringLiteral("Ukupno: ") +
                                           formatters::formatCurrency(amounts->netMinor, view.currency)
                                     : refusal;
        if (m_amounts->text() != text)
            m_amounts->setText(text);
    }
    // The selection affects nothing but the outline drawn in paintEvent(), so a repaint is enough
    // and no layout is needed.
    if (m_selected != view.selected) {
        m_selected = view.selected;
        update();
    }
    // Runs after the visibility calls above, which it reads. Showing or hiding a field need not
    // resize the card, so resizeEvent() cannot be relied on to do this.
    if (layoutChanged)
        layoutValues();
}

void InvoiceItemEditor::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active row is outlined in the theme's primary colour; the others by the divider.
    const QColor ink = m_selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    painter.setPen(QPen(ink, m_selected ? 2 : 1));
    // The pen is centred on the path, so a 2 pixel outline reaches 1 pixel to each side; the inset
    // of 1 keeps it from being cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void InvoiceItemEditor::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutValues();
}

// Shares the width so that the flow layout breaks where intended. At 700 with a discount, the pair
// gets 322 and the two texts (378 - 16) / 2 = 181 each; with two gaps of 8 that makes exactly 700,
// one line. At 400 the pair takes a full line and the texts get (400 - 8) / 2 = 196 each on the
// next. The amounts span the full width, so they take a line of their own.
void InvoiceItemEditor::layoutValues()
{
    const int width = std::max(1, m_values->width());
    QWidget *pair = m_quantityField->parentWidget();
    // isHidden() reports explicit hiding alone. isVisible() would be false for children of a card
    // not yet shown, and the fields would be left out of the calculation.
    const bool withPair = !pair->isHidden();
    QList<QWidget *> texts{m_priceField};
    if (!m_discountField->isHidden())
        texts.append(m_discountField);
    const int n = int(texts.size());
    int pairWidth = width;
    int textWidth = width;
    if (withPair && width >= 580) {
        pairWidth = int(0.46 * width);
        textWidth = int((0.54 * width - 16) / n);
    } else if (withPair) {
        textWidth = (width - 8 * (n - 1)) / n;
    }
    pair->setFixedWidth(pairWidth);
    for (QWidget *text : texts)
        text->setFixedWidth(textWidth);
    m_amounts->setFixedWidth(width);
}

} // namespace korvik::invoices
