/*
 * Asks for a bank account's data in a dialog and writes the answer. editBankAccount covers the
 * whole path: it calls showBankAccountDialog, which pushes the card from buildDialog onto the
 * navigator and waits for the route to end. The confirm button pops the route with a
 * BankAccountInput; an end without one counts as cancelled. The input then goes to the repository
 * as a new account or an update, the stored row is read back, and what depends on the settings is
 * invalidated. The widget that asked may vanish during the waits, so it is held in a QPointer.
 */
#include "features/settings/presentation/bank_account_dialog.h"

#include "app/design/field_wheel.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/errors/errors.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/draft_back_guard.h"
#include "core/forms/ui/form_field.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::settings {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

namespace {

// Shown as it is for exceptions other than ArgumentError, and passed as the general text for that
// one.
const QString kFailure = QStringLiteral("Promena bankovnog računa nije uspela.");

QLineEdit *lineEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// The values the dialog opened with, to tell whether anything was typed since.
struct DialogFields
{
    // These point to the live fields, so input() gives what they hold at the moment of the call.
    // The values at opening are kept apart, in buildDialog's opened.
    QLineEdit *label;
    QLineEdit *number;
    QComboBox *currency;
    QLineEdit *iban;
    QLineEdit *swift;
    QLineEdit *bank;
    QCheckBox *makeDefault;

    BankAccountInput input() const
    {
        // The texts are taken as typed, with no trimming or checking here.
        BankAccountInput value;
        value.label = label->text();
        value.accountNumber = number->text();
        value.currency = currency->currentText();
        value.iban = iban->text();
        value.swiftBic = swift->text();
        value.bankName = bank->text();
        value.makeDefault = makeDefault->isChecked();
        return value;
    }
};

// Must compare each field that input() fills. One added there but not here could be edited and
// then lost without the question about unsaved changes.
bool sameInput(const BankAccountInput &a, const BankAccountInput &b)
{
    return a.label == b.label && a.accountNumber == b.accountNumber && a.currency == b.currency && a.iban == b.iban &&
           a.swiftBic == b.swiftBic && a.bankName == b.bankName && a.makeDefault == b.makeDefault;
}

// Builds the card with its fields and buttons and returns it wrapped in the guard, which is the
// widget the route shows. An absent account means a new one: the texts start empty and only the
// currency is filled in.
QWidget *buildDialog(const std::optional<database::BankAccount> &account, const QString &initialCurrency)
{
    QFrame *card = forms::makeDialogCard(account ? QStringLiteral("Izmena bankovnog računa")
                                                 : QStringLiteral("Novi bankovni račun"),
                                         QStringLiteral("bankAccountDialog"));
    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *label = lineEdit(QStringLiteral("bankAccount-label"), account ? account->label : QString(), card);
    auto *number = lineEdit(QStringLiteral("bankAccount-number"), account ? account->accountNumber : QString(), card);
    auto *numberField = new forms::FormField(number, card);
    numberField->setObjectName(QStringLiteral("bankAccount-numberField"));
    followAccountCheck(numberField);
    checkAccountNow(numberField);
    auto *currency = new QComboBox(card);
    design::takeWheelOnlyWhenFocused(currency);
    currency->setObjectName(QStringLiteral("bankAccount-currency"));
    // A stored currency may be outside the listed five. A box that is not editable would ignore
    // such a text in setCurrentText and show the wrong currency.
    currency->setEditable(true);
    currency->addItems({QStringLiteral("RSD"), QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF"),
                        QStringLiteral("GBP")});
    // An existing account shows its own currency and a new one shows what the caller proposes; RSD
    // fills in when that is absent or empty. A stored "EUR" gives EUR, while a new account with an
    // empty proposal gives RSD.
    const QString shown = account ? account->currency.value_or(QStringLiteral("RSD")) : initialCurrency;
    currency->setCurrentText(shown.isEmpty() ? QStringLiteral("RSD") : shown);
    auto *iban =
        lineEdit(QStringLiteral("bankAccount-iban"), account ? account->iban.value_or(QString()) : QString(), card);
    auto *swift = lineEdit(QStringLiteral("bankAccount-swift"),
                           account ? account->swiftBic.value_or(QString()) : QString(), card);
    auto *bank =
        lineEdit(QStringLiteral("bankAccount-bank"), account ? account->bankName.value_or(QString()) : QString(), card);
    auto *makeDefault = new QCheckBox(QStringLiteral("Podrazumevani račun"), card);
    makeDefault->setObjectName(QStringLiteral("bankAccount-default"));
    // For the present default the box is checked and locked, so input() goes on giving makeDefault
    // as true for it.
    makeDefault->setChecked(account && account->isDefault);
    // An account stops being the default only when another one becomes it.
    makeDefault->setEnabled(!(account && account->isDefault));
    fields->addRow(QStringLiteral("Naziv računa *"), label);
    fields->addRow(QStringLiteral("Broj računa *"), numberField);
    fields->addRow(QStringLiteral("Valuta"), currency);
    fields->addRow(QStringLiteral("IBAN"), iban);
    fields->addRow(QStringLiteral("SWIFT/BIC"), swift);
    fields->addRow(QStringLiteral("Naziv banke"), bank);
    fields->addRow(QString(), makeDefault);
    // The cast is unchecked and depends on makeDialogCard giving its card a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Otkaži"), card);
    cancel->setObjectName(QStringLiteral("bankAccountDialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *confirm = new QPushButton(QStringLiteral("Sačuvaj"), card);
    confirm->setObjectName(QStringLiteral("bankAccountDialog-confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    const DialogFields dialog{label, number, currency, iban, swift, bank, makeDefault};
    // With the card as context the connection ends when the card is destroyed. The navigator is
    // looked up at the click, because the card has no parent yet while it is being built.
    QObject::connect(cancel, &QPushButton::clicked, card, [card] {
        if (Navigator *navigator = Navigator::of(card))
            navigator->pop();
    });
    // The lambda copies the set of pointers, not the values, so the route ends with what the
    // fields hold at the click. showBankAccountDialog unpacks it from the QVariant.
    QObject::connect(confirm, &QPushButton::clicked, card, [card, dialog] {
        if (Navigator *navigator = Navigator::of(card))
            navigator->pop(QVariant::fromValue(dialog.input()));
    });
    label->setFocus(Qt::OtherFocusReason);

    // A press beside the dialog or Escape would throw away what was typed: with changes they
    // ask first; only the dialog's own buttons close it at once.
    forms::DraftBackGuardOptions leave;
    // Taken after all fields have their first values; any earlier, the filled-in data would itself
    // count as a change.
    const BankAccountInput opened = dialog.input();
    leave.hasChanges = [dialog, opened] { return !sameInput(dialog.input(), opened); };
    // The button belongs to the card, so the guard's callback checks that it still exists before
    // it clicks it.
    const QPointer<QPushButton> save(confirm);
    leave.onSaveDraft = [save]() -> QCoro::Task<bool> {
        // The dialog's own "Sačuvaj" closes it with the input; the guard has nothing to pop.
        if (save)
            save->click();
        co_return false;
    };
    leave.title = QStringLiteral("Imate nesačuvane izmene.");
    leave.text = QStringLiteral("Sačuvajte bankovni račun ili odbacite unete podatke.");
    leave.saveLabel = QStringLiteral("Sačuvaj");
    leave.stayLabel = QStringLiteral("Nastavi uređivanje");
    leave.discardLabel = QStringLiteral("Odbaci izmene");
    auto *guard = new forms::DraftBackGuard(card, std::move(leave));
    guard->setObjectName(QStringLiteral("bankAccountDialogGuard"));
    return guard;
}

} // namespace

QCoro::Task<std::optional<BankAccountInput>>
showBankAccountDialog(QWidget *context, std::optional<database::BankAccount> account, QString initialCurrency)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Copies both values, so the builder does not depend on when the navigator calls it.
    auto build = [account, initialCurrency]() { return buildDialog(account, initialCurrency); };
    RouteSpec spec = RouteSpec::dialog(std::move(build), true, QStringLiteral("bankAccountDialog"));
    const QVariant answer = co_await navigator->push(std::move(spec));
    // Cancel pops without a value, and the resulting QVariant does not convert to an input, so the
    // caller gets nothing.
    if (!answer.canConvert<BankAccountInput>())
        co_return std::nullopt;
    co_return answer.value<BankAccountInput>();
}

// Returns the account as stored, or nothing when the user cancelled, the write failed or the
// context was gone before it began. It reports failures itself, so callers need no notice of their
// own.
QCoro::Task<std::optional<database::BankAccount>> editBankAccount(QWidget *context,
                                                                  app::providers::ProviderContainer &container,
                                                                  std::optional<database::BankAccount> account,
                                                                  QString initialCurrency)
{
    QPointer<QWidget> guard(context);
    // Read before the first wait and kept in the frame, so the repository is at hand when the
    // dialog closes.
    const auto repository = container.read(app::bankAccountRepositoryProvider);
    const std::optional<BankAccountInput> input = co_await showBankAccountDialog(context, account, initialCurrency);
    // If the context went away while the dialog was open, nothing is written even though an input
    // came back.
    if (!input || !guard)
        co_return std::nullopt;
    QString failure;
    std::optional<database::BankAccount> stored;
    try {
        database::BankAccount written;
        // The presence of an account decides between changing that row, by its id, and adding a
        // new one.
        if (account)
            written = co_await repository->update(account->id, *input);
        else
            written = co_await repository->add(*input);
        // Looks the row up by the number in the repository's answer, not by the one typed, and
        // returns it as it now stands.
        stored = co_await repository->findByAccountNumber(written.accountNumber);
    } catch (const ArgumentError &refusal) {
        // An ArgumentError is a refusal of the input, so its own text may be shown; other
        // exceptions get only the general one.
        failure = userFacingText(refusal, kFailure);
    } catch (...) {
        failure = kFailure;
    }
    // The write may have succeeded though the context is gone, so its result is still returned,
    // but without a notice or an invalidation.
    if (!guard)
        co_return stored;
    // The text doubles as the sign of failure, which works because kFailure is not empty.
    if (!failure.isEmpty()) {
        forms::showActionFeedback(guard, failure, forms::FeedbackKind::Error);
        co_return std::nullopt;
    }
    // The default account's number is the company's: every reader of the settings sees it anew.
    app::invalidateAfterSettingsSave(container);
    co_return stored;
}

} // namespace korvik::settings
