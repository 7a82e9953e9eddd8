/*
 * Asks what to do with an unfinished invoice draft and returns the answer as an optional bool. The
 * build function makes the card and its buttons, each button calls close with its own value, and
 * the coroutine resumes with that value from showCentralDialog. The matches flag decides both the
 * text and the second button, so a draft that no longer fits cannot be resumed from here.
 */
#include "features/invoices/presentation/editor/invoice_recovery_dialog.h"

#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

const QString dialogName = QStringLiteral("invoiceRecoveryDialog");

// The key becomes part of the object name: "discard" gives "invoiceRecoveryDialog-discard".
QPushButton *button(const QString &text, const QString &key, bool filled)
{
    auto *result = new QPushButton(text);
    result->setObjectName(dialogName + QLatin1Char('-') + key);
    if (!filled)
        result->setProperty("variant", QStringLiteral("text"));
    return result;
}

} // namespace

QCoro::Task<std::optional<bool>> showInvoiceRecoveryDialog(QWidget *context, bool matches)
{
    auto build = [matches](QWidget *parent, std::function<void(std::optional<bool>)> close) -> QWidget * {
        QFrame *card = forms::makeDialogCard(QStringLiteral("Pronađen je nedovršen nacrt fakture."), dialogName);
        card->setParent(parent);
        // Relies on the card having a vertical box layout; with another layout the cast gives null
        // and the calls below fail.
        auto *layout = qobject_cast<QVBoxLayout *>(card->layout());
        auto *text = new QLabel(matches ? QStringLiteral("Želite li da nastavite prethodni unos?")
                                        : QStringLiteral("Sačuvani dokument je u međuvremenu promenjen. Automatski "
                                                         "oporavak nije primenjen; prethodni recovery zapis ostaje "
                                                         "na uređaju."));
        text->setObjectName(dialogName + QStringLiteral("-text"));
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *discard = button(QStringLiteral("Odbaci"), QStringLiteral("discard"), false);
        buttons->addWidget(discard);
        // The card is the context object, so the connection ends with it; close is copied because
        // the lambda outlives this build call.
        QObject::connect(discard, &QPushButton::clicked, card, [close] { close(false); });
        if (matches) {
            QPushButton *resume = button(QStringLiteral("Nastavi"), QStringLiteral("resume"), true);
            buttons->addWidget(resume);
            QObject::connect(resume, &QPushButton::clicked, card, [close] { close(true); });
            resume->setFocus();
        } else {
            QPushButton *dismiss = button(QStringLiteral("Zatvori"), QStringLiteral("close"), true);
            buttons->addWidget(dismiss);
            // An empty result means no decision, unlike false, which means discard. Callers have
            // to test the value inside, as an optional holding false still counts as set.
            QObject::connect(dismiss, &QPushButton::clicked, card, [close] { close(std::nullopt); });
            dismiss->setFocus();
        }
        layout->addLayout(buttons);
        return card;
    };
    co_return co_await forms::showCentralDialog<bool>(context, std::move(build));
}

} // namespace korvik::invoices
