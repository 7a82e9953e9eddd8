/*
 * Puts the outcome of an invoice limit check to the user and turns the reply into a decision.
 * resolveInvoiceLimitDecision() hands decideInvoiceLimit() a callback for asking; when called, it
 * pushes the dialog as a route on the Navigator and suspends until that route is popped. The
 * buttons pop the route with true or false, and that value travels back as the answer. Anything
 * other than an explicit true counts as a refusal, including having no navigator to show the
 * dialog on.
 */
#include "features/invoices/presentation/editor/invoice_limit_decision_dialog.h"

#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/section_heading.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

namespace {

// Serves as the route's key, the card's key and the prefix of the object names below, so changing
// it changes them together.
const QString &dialogKey()
{
    static const QString key = QStringLiteral("invoiceLimitDialog");
    return key;
}

QWidget *buildSection(const InvoiceLimitDialogSection &section, int index)
{
    auto *box = new QWidget;
    box->setObjectName(dialogKey() + QStringLiteral("-section-") + QString::number(index));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new forms::SectionHeading(section.heading, true));
    for (const QString &line : section.lines) {
        auto *label = new QLabel(line);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return box;
}

QWidget *buildDialog(const InvoiceLimitDialogContent &content)
{
    QFrame *card = forms::makeDialogCard(content.title, dialogKey());
    // The cast is unchecked and relies on makeDialogCard() giving the card a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(card->layout());

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    for (qsizetype i = 0; i < content.sections.size(); ++i) {
        // Dividers stand between sections only: three sections get two lines, and none precedes
        // the closing text.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            bodyColumn->addWidget(divider);
        }
        bodyColumn->addWidget(buildSection(content.sections.at(i), int(i)));
    }
    auto *closing = new QLabel(content.closing);
    closing->setObjectName(dialogKey() + QStringLiteral("-closing"));
    closing->setWordWrap(true);
    bodyColumn->addWidget(closing);
    // The sections and closing text scroll while the buttons, added to the card's own column
    // later, stay in view. The resizable body follows the viewport's width, which lets the labels
    // wrap instead of needing a horizontal bar.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The card is the connection's context object, so the handler is dropped when the card is
    // destroyed. The navigator is looked up at the click, and the answer is captured by value
    // because this lambda's arguments are gone by then.
    auto addButton = [card, buttons](const QString &label, const QString &key, bool answer, bool text) {
        auto *button = new QPushButton(label, card);
        button->setObjectName(dialogKey() + key);
        if (text)
            button->setProperty("variant", QStringLiteral("text"));
        QObject::connect(button, &QPushButton::clicked, card, [card, answer] {
            if (Navigator *navigator = Navigator::of(card))
                navigator->pop(QVariant(answer));
        });
        buttons->addWidget(button);
        return button;
    };
    // A blocking result offers a single button that answers false, so this dialog gives no way to
    // continue. Otherwise both answers are offered and the focus starts on the one that continues.
    if (content.blocking) {
        addButton(QStringLiteral("Nazad"), QStringLiteral("-back"), false, false)->setFocus(Qt::OtherFocusReason);
    } else {
        addButton(QStringLiteral("Odustani"), QStringLiteral("-cancel"), false, true);
        addButton(QStringLiteral("Nastavi"), QStringLiteral("-continue"), true, false)->setFocus(Qt::OtherFocusReason);
    }
    column->addLayout(buttons);
    return card;
}

} // namespace

QCoro::Task<bool> showInvoiceLimitDialog(QWidget *context, InvoiceLimitDialogContent content)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return false;
    // The builder keeps its own copy of the content, so it does not depend on this coroutine's
    // parameter when the route calls it.
    auto build = [content]() { return buildDialog(content); };
    RouteSpec spec = RouteSpec::dialog(std::move(build), true, dialogKey());
    const QVariant answer = co_await navigator->push(std::move(spec));
    // A route popped without a result yields an invalid QVariant, which is treated as a refusal.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<InvoiceLimitUiDecision> resolveInvoiceLimitDecision(QWidget *context, InvoiceIssueLimitCheck check,
                                                                QString verb)
{
    // The widget may be destroyed while the decision is pending. The guard then yields null, and
    // showInvoiceLimitDialog() answers false without opening anything.
    QPointer<QWidget> guard(context);
    InvoiceLimitAsk ask = [guard](InvoiceLimitDialogContent content) {
        return showInvoiceLimitDialog(guard.data(), std::move(content));
    };
    co_return co_await decideInvoiceLimit(std::move(check), std::move(verb), std::move(ask));
}

} // namespace korvik::invoices
