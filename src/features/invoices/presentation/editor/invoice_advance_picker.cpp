/*
 * Builds a dialog in which the user ticks advance invoices and enters how much of each to use. The
 * constructor makes one block per available advance and files its amount input and form field
 * under the advance id, while a shared set holds the ticked ids. Toggling a box updates that set
 * and shows or hides the field. Confirming validates the fields, adds up the ticked amounts
 * against the overall limit and hands the list to the close callback; cancelling hands over no
 * value.
 */
#include "features/invoices/presentation/editor/invoice_advance_picker.h"

#include "app/design/design_label.h"
#include "app/theme/ui/app_theme_applier.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/invoices/domain/sef_advance_link_state.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

const QString amountRefusal = QStringLiteral("Unesite iznos do raspoloživog avansa.");

QString advanceNumber(const database::Invoice &advance)
{
    // A temporary reference is enough to get the number, so the label here and the number in the
    // result are formed the same way.
    return InvoiceAdvanceReference{advance, {}}.number();
}

QLabel *smallLine(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Writes minor units with a decimal comma and no grouping, as editable text: 120005 becomes
// "1200,05" and -5 becomes "-0,05".
QString InvoiceAdvancePicker::amountText(qint64 minor)
{
    const bool negative = minor < 0;
    // Negating in unsigned arithmetic keeps the smallest qint64 valid, whose positive value does
    // not fit a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(minor) : quint64(minor);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char(',') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

InvoiceAdvancePicker::InvoiceAdvancePicker(QList<AvailableAdvance> available, QList<InvoiceDocumentAdvance> current,
                                           qint64 maxAmount, Close close, QWidget *parent)
    : QFrame(parent), m_available(std::move(available)), m_maxAmount(maxAmount), m_close(std::move(close))
{
    setObjectName(QStringLiteral("advancePickerDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame *card = forms::makeDialogCard(QStringLiteral("Izaberi avansni račun"), QStringLiteral("advancePickerCard"));
    // The dialog card stops at 560; this one holds 560 of content beside its scroll bar.
    card->setMaximumWidth(660);
    outer->addWidget(card);
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    m_form = new forms::Form(this);

    auto *content = new QWidget;
    content->setFixedWidth(560);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_available.isEmpty())
        column->addWidget(
            smallLine(QStringLiteral("Nema raspoloživih avansnih računa za izabranog klijenta i valutu.")));
    for (const AvailableAdvance &entry : m_available) {
        const database::Invoice &advance = entry.advance;
        const qint64 id = advance.id;
        // Advances already applied are matched by id. One that is in current but not in the
        // available list gets no block and so cannot appear in the result.
        const auto applied = std::find_if(current.begin(), current.end(),
                                          [id](const InvoiceDocumentAdvance &a) { return a.advanceInvoiceId == id; });
        const bool ticked = applied != current.end();
        if (ticked)
            m_ticked.insert(id);

        auto *tick = new QCheckBox(advanceNumber(advance));
        tick->setObjectName(QStringLiteral("advance-") + QString::number(id));
        tick->setChecked(ticked);
        column->addWidget(tick);
        auto *details = new QWidget;
        auto *lines = new QVBoxLayout(details);
        lines->setContentsMargins(28, 0, 0, 0);
        lines->setSpacing(2);
        if (advance.advanceReceivedAt)
            lines->addWidget(smallLine(formatters::formatDate(advance.advanceReceivedAt->date())));
        lines->addWidget(smallLine(QStringLiteral("Primljeno: ") +
                                   formatters::formatCurrency(advance.totalAmountMinor, advance.currency)));
        lines->addWidget(smallLine(QStringLiteral("Raspoloživo: ") +
                                   formatters::formatCurrency(entry.freeMinor(), advance.currency)));
        const SefAdvanceLinkState link = SefAdvanceLinkState::fromInvoice(advance);
        auto *sef = new design::DesignLabel(link.label());
        sef->setObjectName(QStringLiteral("advanceSef-") + QString::number(id));
        QFont semiBold = sef->font();
        semiBold.setWeight(QFont::DemiBold);
        sef->setFont(semiBold);
        const bool linkable = link.linkable();
        // The ink is worked out from the colours passed in or looked up at that moment, so no
        // fixed colour is stored. Being linkable affects the colour alone; the check box does not
        // depend on it.
        sef->setInk([sef, linkable](const design::DesignColors &colors) {
            return linkable ? theme::visualColorsOf(sef).success.toQColor() : colors.error;
        });
        lines->addWidget(sef);
        if (advance.sefSalesInvoiceId && *advance.sefSalesInvoiceId > 0)
            lines->addWidget(smallLine(QStringLiteral("SEF ID: ") + QString::number(*advance.sefSalesInvoiceId)));
        column->addWidget(details);

        // An applied advance starts with its stored amount, another with the smaller of its free
        // amount and the overall limit: 50000 free under a limit of 30000 offers "300,00".
        auto *amount =
            new QLineEdit(amountText(ticked ? applied->appliedAmountMinor : std::min(entry.freeMinor(), m_maxAmount)));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        const qint64 free = entry.freeMinor();
        forms::FormField *field =
            forms::FormField::labelled(*m_form, amount, QStringLiteral("advanceAmount-") + QString::number(id),
                                       QStringLiteral("Iskoristi (") + advance.currency + QLatin1Char(')'));
        QPointer<QLineEdit> input(amount);
        // Unticked advances pass whatever their hidden input holds. For a ticked one with 10000
        // free, "100,00" is accepted, while "100,01", "0" and unreadable text are refused. The
        // value is read from the line edit itself, not from the argument.
        field->setValidator([this, id, free, input](const std::optional<QString> &) -> std::optional<QString> {
            if (!m_ticked.contains(id) || !input)
                return std::nullopt;
            const std::optional<qint64> value = formatters::parseDecimalToMinor(input->text(), 2);
            if (!value || *value <= 0 || *value > free)
                return amountRefusal;
            return std::nullopt;
        });
        field->setVisible(ticked);
        column->addWidget(field);
        m_amounts.insert(id, amount);
        m_amountFields.insert(id, field);
        // Connected after the initial setChecked, so presetting a tick does not call toggle, which
        // uses the error line created after this loop.
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { toggle(id, on); });
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // Leaves 20 pixels beside the fixed 560 of content for the vertical scroll bar, since
    // horizontal scrolling is switched off.
    scroll->setMinimumWidth(580);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(480);
    layout->addWidget(scroll);

    m_error = new forms::ActionFeedbackMessage;
    m_error->setObjectName(QStringLiteral("advancePickerError"));
    m_error->setKind(forms::FeedbackKind::Error);
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Odustani"));
    cancel->setObjectName(QStringLiteral("advancePickerDialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *confirmButton = new QPushButton(QStringLiteral("Potvrdi"));
    confirmButton->setObjectName(QStringLiteral("advancePickerDialog-confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    layout->addLayout(buttons);
    // No value means cancelled, which differs from the empty list that confirming with nothing
    // ticked can give.
    connect(cancel, &QPushButton::clicked, this, [this] { m_close(std::nullopt); });
    connect(confirmButton, &QPushButton::clicked, this, &InvoiceAdvancePicker::confirm);
}

// Keeps the set, the field's visibility and the messages in step. The typed amount survives
// unticking and is there again on the next tick, but its error is cleared. The limit message goes
// too, because the total it spoke of has changed.
void InvoiceAdvancePicker::toggle(qint64 id, bool ticked)
{
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    if (forms::FormField *field = m_amountFields.value(id)) {
        field->setVisible(ticked);
        if (!ticked)
            field->setErrorText(std::nullopt);
    }
    setError(QString());
}

void InvoiceAdvancePicker::setError(const QString &text)
{
    m_error->setMessage(text);
}

void InvoiceAdvancePicker::confirm()
{
    // A refused amount ends the attempt here and the dialog stays open, as the close callback has
    // not run.
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        return;
    QList<InvoiceDocumentAdvance> chosen;
    qint64 sum = 0;
    bool over = false;
    // Walking the available list rather than the set of ids gives the result the order shown in
    // the dialog.
    for (const AvailableAdvance &entry : m_available) {
        const qint64 id = entry.advance.id;
        if (!m_ticked.contains(id))
            continue;
        // The validator has just accepted this text as a positive amount, so the fallback of 0 is
        // not expected to be used.
        const qint64 amount = formatters::parseDecimalToMinor(m_amounts.value(id)->text(), 2).value_or(0);
        chosen.append({id, advanceNumber(entry.advance), amount});
        // On overflow sum holds a wrapped value that could look small, so the flag records it and
        // stays set for the rest of the loop.
        if (__builtin_add_overflow(sum, amount, &sum))
            over = true;
    }
    // Each amount may fit its own advance and the total still be too high: 20000 and 15000 make
    // 35000, which a limit of 30000 refuses. A total equal to the limit passes.
    if (over || sum > m_maxAmount) {
        setError(QStringLiteral("Izabrani avansi premašuju preostalo dugovanje."));
        return;
    }
    m_close(chosen);
}

} // namespace korvik::invoices
