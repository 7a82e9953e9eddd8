#pragma once

#include <QWidget>

class QBoxLayout;
class QFrame;
class QScrollArea;

namespace korvik::account {

// The card frame of the account screens: a centred, vertically scrolling card with the
// application's logo and the title over the child. At most 520 wide (960 wide, 800 with the
// large header, whose logo stands above a centred title); an optional action button at its
// top right. Spacing follows the window: 32 around and 40 inside from 600 pixels, else 16
// and 20.
class AccountFrame : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        bool wide = false;
        bool largeHeader = false;
        QWidget *action = nullptr;
    };

    static constexpr int maxCardWidth = 520;
    static constexpr int wideCardWidth = 960;
    static constexpr int largeCardWidth = 800;
    static constexpr int roomyFrom = 600;

    AccountFrame(const QString &title, QWidget *child, QWidget *parent = nullptr);
    AccountFrame(const QString &title, QWidget *child, Options options, QWidget *parent = nullptr);

    QWidget *card() const;
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applySpacing();

    QWidget *m_child;
    bool m_largeHeader;
    QWidget *m_card;
    QBoxLayout *m_cardLayout;
    QBoxLayout *m_outer;
    int m_roomy = -1;
};

} // namespace korvik::account
