/*
 * Provides a line edit for secrets with a button that shows or hides the text, and the handling of
 * Enter for line edits in general. The echo mode is the only record of whether the text is hidden;
 * refreshToggle() derives the icon and texts from it and must follow each change.
 */
#include "features/account/presentation/account_password_field.h"

#include "app/design/design_icons.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

namespace korvik::account {

void setEnterAction(QLineEdit *input, std::function<void()> onEnter)
{
    // Removes every earlier returnPressed connection of this input, so a new action replaces the
    // old one instead of running beside it.
    QObject::disconnect(input, &QLineEdit::returnPressed, nullptr, nullptr);
    QObject::connect(input, &QLineEdit::returnPressed, input, [input, onEnter] {
        if (onEnter) {
            onEnter();
            return;
        }
        // The next field in the focus chain, skipping the show/hide buttons and labels.
        QWidget *next = input->nextInFocusChain();
        // The focus chain is a ring, so coming back to `input` means there is no other usable
        // field. The limit of 200 steps bounds the walk as well.
        for (int guard = 0; next && next != input && guard < 200; ++guard) {
            if (qobject_cast<QLineEdit *>(next) && next->isVisible() && next->isEnabled())
                break;
            next = next->nextInFocusChain();
        }
        if (next && next != input)
            next->setFocus(Qt::TabFocusReason);
    });
}

AccountPasswordField::AccountPasswordField(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // No suggestions or correction for secrets: the platform's input method must not learn them.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    m_toggle = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_toggle->setObjectName(QStringLiteral("passwordToggle"));
    connect(m_toggle, &QAction::triggered, this, [this] { setTextHidden(!isTextHidden()); });
    // An empty action makes Enter move on until setOnEnter() is called.
    setEnterAction(this, {});
    refreshToggle();
}

void AccountPasswordField::setTextHidden(bool hidden)
{
    setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    refreshToggle();
}

void AccountPasswordField::setOnEnter(std::function<void()> onEnter)
{
    setEnterAction(this, std::move(onEnter));
}

void AccountPasswordField::setToggleTexts(QString show, QString hide)
{
    m_showText = std::move(show);
    m_hideText = std::move(hide);
    refreshToggle();
}

void AccountPasswordField::refreshToggle()
{
    const bool hidden = isTextHidden();
    m_toggle->setIcon(design::designIcon(hidden ? design::DesignIcon::Visibility : design::DesignIcon::VisibilityOff));
    m_toggle->setToolTip(hidden ? m_showText : m_hideText);
    m_toggle->setText(hidden ? m_showText : m_hideText);
}

} // namespace korvik::account
