/*
 * Supplies the editor's real dialogs and screens as awaitable functions. The client form and the
 * catalog are pushed on the page stack and answer with a QVariant, which is unpacked into a typed
 * optional; the other questions open as dialogs. The discount card is built here and reports
 * through a close callback. For the optional answers, an empty value means that nothing was
 * chosen, so callers can leave their state as it is.
 */
#include "features/invoices/presentation/editor/invoice_editor_dialogs.h"

#include "app/navigation/navigator.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/clients/domain/client_enums.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/presentation/editor/invoice_limit_decision_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

using app::navigation::Navigator;

// Without a navigator around `context` the result is the same as for a dismissed form: no client.
QCoro::Task<std::optional<database::Client>> openClientForm(QWidget *context, InvoiceMarket market)
{
    QPointer<Navigator> stack = Navigator::of(context);
    if (!stack)
        co_return std::nullopt;
    // Every market other than foreign opens the form as domestic.
    const clients::ClientMarket clientMarket =
        market == InvoiceMarket::foreign ? clients::ClientMarket::foreign : clients::ClientMarket::domestic;
    // Captures the market by value, so the page can be built whenever the navigator calls this,
    // independently of this frame.
    auto build = [clientMarket] { return new clients::ClientFormPage(clients::PartnerRole::customer, clientMarket); };
    const QVariant result = co_await stack->push(std::move(build));
    // A page closed without a result leaves a variant that holds no client; testing first keeps a
    // default-constructed client from being taken for a real choice.
    if (!result.canConvert<database::Client>())
        co_return std::nullopt;
    co_return result.value<database::Client>();
}

// Follows the same path as the client form, with the catalog page given the document's currency.
QCoro::Task<std::optional<database::CatalogItem>> openCatalogPicker(QWidget *context, QString currency)
{
    QPointer<Navigator> stack = Navigator::of(context);
    if (!stack)
        co_return std::nullopt;
    auto build = [currency] { return new catalog::CatalogPage(currency); };
    const QVariant result = co_await stack->push(std::move(build));
    if (!result.canConvert<database::CatalogItem>())
        co_return std::nullopt;
    co_return result.value<database::CatalogItem>();
}

// Builds the card and returns it at once; the answer comes later through `close`, either empty
// from the cancel button or as basis points, so 12% is reported as 1200.
QWidget *discountCard(QWidget *parent, std::function<void(std::optional<qint64>)> close)
{
    QFrame *card = forms::makeDialogCard(QStringLiteral("Rabat za sve stavke"), QStringLiteral("globalDiscountDialog"));
    card->setParent(parent);
    // Relies on makeDialogCard giving the card a QVBoxLayout; with another layout type the cast
    // yields null and the addWidget calls below would crash.
    auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
    // The text field and its form go with the card (Qt ownership), so nothing waits to
    // release them after the dialog closed.
    auto *form = new forms::Form(card);
    auto *input = new QLineEdit(QStringLiteral("0"));
    // Only a hint for on-screen keyboards: other text can still be typed or pasted, so the
    // validator has to decide.
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    forms::FormField *field =
        forms::FormField::labelled(*form, input, QStringLiteral("globalDiscountField"), QStringLiteral("Rabat %"));
    // Uses the same parse as the confirm button, so a text accepted here also yields a value
    // there.
    field->setValidator([](const std::optional<QString> &text) -> std::optional<QString> {
        if (!InvoiceDiscount::parse(text.value_or(QString())))
            return QStringLiteral("Unesite rabat od 0 do 100%.");
        return std::nullopt;
    });
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Odustani"));
    cancel->setObjectName(QStringLiteral("globalDiscountDialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *apply = new QPushButton(QStringLiteral("Primeni"));
    apply->setObjectName(QStringLiteral("globalDiscountDialog-confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    // With the card as context object the connection ends when the card is destroyed, so the
    // callback cannot fire after it.
    QObject::connect(cancel, &QPushButton::clicked, card, [close] { close(std::nullopt); });
    QObject::connect(apply, &QPushButton::clicked, card, [form, input, close] {
        // An invalid text leaves `close` uncalled: the dialog stays open for correction. The raw
        // pointers are valid here because form and input live as long as the card.
        if (forms::CentralFormValidation::validateWithFeedback(*form))
            close(InvoiceDiscount::parse(input->text()));
    });
    input->setFocus();
    return card;
}

} // namespace

// None of these lambdas captures anything, so the coroutines among them depend only on their own
// parameters and keep running even if the InvoiceEditorDialogs object is gone.
InvoiceEditorDialogs InvoiceEditorDialogs::standard()
{
    InvoiceEditorDialogs dialogs;
    dialogs.confirm = [](QWidget *context, QString title, QString text, QString confirm,
                         QString cancel) -> QCoro::Task<bool> {
        co_return co_await forms::showConfirmationDialog(context, std::move(title), std::move(text), std::move(confirm),
                                                         std::move(cancel), QStringLiteral("invoiceEditorQuestion"));
    };
    dialogs.addClient = [](QWidget *context, InvoiceMarket market) { return openClientForm(context, market); };
    dialogs.pickCatalogItem = [](QWidget *context, QString currency) { return openCatalogPicker(context, currency); };
    dialogs.pickDate = [](QWidget *context, forms::DatePickerRequest request) {
        return forms::showKorvikDatePicker(context, std::move(request));
    };
    // The template argument fixes the answer type, which must match the optional<qint64> that the
    // card's callback takes.
    dialogs.globalDiscount = [](QWidget *context) { return forms::showCentralDialog<qint64>(context, discountCard); };
    dialogs.limitDecision = [](QWidget *context, InvoiceIssueLimitCheck check,
                               QString verb) -> QCoro::Task<InvoiceEditorLimitDecision> {
        const InvoiceLimitUiDecision decision =
            co_await resolveInvoiceLimitDecision(context, std::move(check), std::move(verb));
        // Narrows the dialog's decision to the editor's own type. An absent warning becomes an
        // empty string, so the two cannot be told apart afterwards.
        co_return InvoiceEditorLimitDecision{decision.proceed, decision.confirmed,
                                             decision.warning.value_or(QString())};
    };
    // Fills the remaining four functions; until this has run they are empty and must not be
    // called.
    addForeignDialogs(dialogs);
    return dialogs;
}

} // namespace korvik::invoices
