// The editor's dialogs for foreign documents, advances and the pro-forma link, all in the
// page's overlay.

#include "app/providers/provider_scope.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "features/invoices/presentation/editor/invoice_advance_picker.h"
#include "features/invoices/presentation/editor/invoice_editor_dialogs.h"
#include "features/settings/presentation/bank_account_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

using ProformaClose = std::function<void(std::optional<InvoiceProformaChoice>)>;

// Builds the card whose buttons all end in close, with three possible outcomes: a choice holding
// an id links that pro-forma, a choice holding no id removes the link, and no choice at all means
// cancelled. The page relies on the difference between the last two.
QWidget *proformaCard(QWidget *parent, const QList<InvoiceProformaOption> &options, bool offerUnlink,
                      const ProformaClose &close)
{
    QFrame *card = forms::makeDialogCard(QStringLiteral("Poveži predračun"), QStringLiteral("proformaLinkDialog"));
    card->setParent(parent);
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    // The empty notice does not end the card: the unlink button, if offered, and the cancel button
    // still follow it.
    if (options.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Nema raspoloživih predračuna za ovog klijenta i valutu."));
        none->setObjectName(QStringLiteral("proformaLinkEmpty"));
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    // The helper captures by reference because it runs only while the card is being built. The
    // click handler inside it runs later, so it holds its own copies of close and id.
    auto option = [&](const QString &text, const QString &name, std::optional<qint64> id) {
        auto *button = new QPushButton(text);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("text"));
        // The id is wrapped in a choice even when it is empty, which keeps unlinking distinct from
        // cancelling. With the card as context, the connection ends when the card is destroyed.
        QObject::connect(button, &QPushButton::clicked, card, [close, id] { close(InvoiceProformaChoice{id}); });
        layout->addWidget(button);
    };
    for (const InvoiceProformaOption &entry : options)
        option(entry.text, QStringLiteral("proformaOption-") + QString::number(entry.id), entry.id);
    if (offerUnlink)
        option(QStringLiteral("Ukloni vezu"), QStringLiteral("proformaUnlink"), std::nullopt);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Odustani"));
    cancel->setObjectName(QStringLiteral("proformaLinkDialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    QObject::connect(cancel, &QPushButton::clicked, card, [close] { close(std::nullopt); });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    return card;
}

} // namespace

// Fills in the functions that the page awaits through its dialogs object. In each of them an empty
// result means that nothing is to change.
void InvoiceEditorDialogs::addForeignDialogs(InvoiceEditorDialogs &dialogs)
{
    // This lambda is itself a coroutine and captures nothing. Captures would live in the lambda
    // object and not in the coroutine frame, so what it needs after an await has to come in as a
    // parameter by value.
    dialogs.addForeignAccount = [](QWidget *context,
                                   QString currency) -> QCoro::Task<std::optional<database::BankAccount>> {
        // The container is found from the widget that asks. Without one the call ends like a
        // cancelled dialog.
        app::providers::ProviderContainer *container = app::providers::ProviderScope::containerOf(context);
        if (!container)
            co_return std::nullopt;
        co_return co_await settings::editBankAccount(context, *container, std::nullopt, std::move(currency));
    };
    dialogs.pickProforma = [](QWidget *context, QList<InvoiceProformaOption> options, bool offerUnlink) {
        // The builder holds its own copies of the options and the flag, so it stays usable after
        // this function has returned.
        std::function<QWidget *(QWidget *, ProformaClose)> build = [options, offerUnlink](QWidget *parent,
                                                                                          ProformaClose close) {
            return proformaCard(parent, options, offerUnlink, close);
        };
        return forms::showCentralDialog<InvoiceProformaChoice>(context, std::move(build));
    };
    dialogs.pickAdvances = [](QWidget *context, QList<AvailableAdvance> available,
                              QList<InvoiceDocumentAdvance> current, qint64 maxAmount) {
        using Result = QList<InvoiceDocumentAdvance>;
        // The result is an optional list, so an accepted empty list and a cancelled picker stay
        // different, as selectAdvances needs.
        std::function<QWidget *(QWidget *, std::function<void(std::optional<Result>)>)> build =
            [available, current, maxAmount](QWidget *parent, std::function<void(std::optional<Result>)> close) {
                return new InvoiceAdvancePicker(available, current, maxAmount, std::move(close), parent);
            };
        return forms::showCentralDialog<Result>(context, std::move(build));
    };
    dialogs.exchangeCalculator = [](QWidget *context, InvoiceCalculatorInputs inputs) {
        using Close = std::function<void(std::optional<InvoiceCalculatorResult>)>;
        // The inputs are copied into the builder together with the lookup function set by the
        // page, so the calculator does not read the page's state.
        std::function<QWidget *(QWidget *, Close)> build = [inputs](QWidget *parent, Close close) {
            return new InvoiceExchangeCalculator(inputs, std::move(close), parent);
        };
        return forms::showCentralDialog<InvoiceCalculatorResult>(context, std::move(build));
    };
}

} // namespace korvik::invoices
