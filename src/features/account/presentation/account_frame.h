#pragma once

#include <QWidget>

namespace korvik::account {

// The card frame of the account screens (plain form): at most 520 wide, the application's
// logo beside the title, the child below, centred on the page.
class AccountFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxCardWidth = 520;
    AccountFrame(const QString &title, QWidget *child, QWidget *parent = nullptr);
};

} // namespace korvik::account
