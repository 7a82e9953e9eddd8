#pragma once

#include <QWidget>

namespace korvik::design {

class LumenoPageScaffold;

// STAND-IN for a page that a later part of the program brings: the page frame with the
// page's title (keyed "page-title-" + title) and "Ova stranica još nije dostupna.", so the
// entries that open it can be used and tested end to end. The frame shows the back control
// while the page can go back.
class DesignUnavailablePage : public QWidget
{
    Q_OBJECT

public:
    static QString unavailableText();

    explicit DesignUnavailablePage(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    LumenoPageScaffold *scaffold() const { return m_scaffold; }

private:
    QString m_title;
    LumenoPageScaffold *m_scaffold;
};

} // namespace korvik::design
