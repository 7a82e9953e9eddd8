#pragma once

#include "app/design/design_icons.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

namespace korvik::design {
class DesignCard;
class DesignGrid;
} // namespace korvik::design

namespace korvik::more {

// "Podešavanja", the root page of the shell's settings section: the nine entries that open
// the pages configuring the company and the program, a note on sending e-mail and the
// sign-out. It holds no data of its own; an entry pushes its page on the stack that holds
// the hub, without waiting for it. The account's password and PIN entries join the hub with
// the account screens.
class MorePage : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString title;
        QString subtitle;
        design::DesignIcon icon;
        std::function<QWidget *()> page;
    };

    // The nine entries, in their order.
    static const QList<Entry> &entries();
    static QString emailNote();

    explicit MorePage(QWidget *parent = nullptr);

    design::DesignGrid *grid() const { return m_grid; }
    const QList<design::DesignCard *> &cards() const { return m_cards; }

    // Pushes the page of entry `index` on the hub's page stack.
    void open(int index);
    // Asks every open editor first; a refusal stops it quietly, a failure is not shown.
    QCoro::Task<> signOut();

private:
    design::DesignGrid *m_grid = nullptr;
    QList<design::DesignCard *> m_cards;
};

} // namespace korvik::more
