#pragma once

#include <QLineEdit>

#include <functional>

class QAction;

namespace korvik::account {

// A password input with a show/hide button at its end: the text is hidden at first; the
// button's open eye ("Prikaži lozinku") shows it, the crossed-out eye ("Sakrij lozinku")
// hides it again. Without an Enter action, Enter moves on to the next field. The button
// follows the field's enabled state.
class AccountPasswordField : public QLineEdit
{
    Q_OBJECT

public:
    explicit AccountPasswordField(QWidget *parent = nullptr);

    bool isTextHidden() const { return echoMode() != QLineEdit::Normal; }
    void setTextHidden(bool hidden);
    // Run on Enter in place of moving on.
    void setOnEnter(std::function<void()> onEnter);
    QAction *toggle() const { return m_toggle; }

    // The tooltips of the button for a PIN ("Prikaži PIN", "Sakrij PIN").
    void setToggleTexts(QString show, QString hide);

private:
    void refreshToggle();

    QAction *m_toggle;
    QString m_showText = QStringLiteral("Prikaži lozinku");
    QString m_hideText = QStringLiteral("Sakrij lozinku");
};

// Enter in `input` runs `onEnter`, or moves the focus on to the next field when it is empty.
void setEnterAction(QLineEdit *input, std::function<void()> onEnter);

} // namespace korvik::account
