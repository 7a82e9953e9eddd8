#pragma once

// STAND-IN for the account gate until the account subsystem builds its account panel: it
// waits for the account state and shows the start-up failure texts; once the state is there
// it shows the child without asking the panel. It keeps the interface the root uses. Its
// own file, because diagnostics accepts the source locations of account_gate.cpp.

#include <QWidget>

namespace korvik::account {

// Shows a progress indicator while the account state loads, the start-up failure text when
// it failed, and the child once the account state is there.
class AccountGate : public QWidget
{
    Q_OBJECT

public:
    static QString configurationFailureText();
    static QString startupFailureText();

    explicit AccountGate(QWidget *child, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void show(QWidget *content);

    QWidget *m_child;
    QWidget *m_shown = nullptr;
    bool m_listening = false;
};

} // namespace korvik::account
