#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace korvik::design {
class DesignLabel;
}

namespace korvik::invoices {

struct BadgeChipColors
{
    QColor background;
    QColor foreground;
    // Not drawn when invalid.
    QColor border;
};

// Resolves a chip's colours from the theme at paint time, so a chip follows theme changes.
using BadgeChipInk = std::function<BadgeChipColors(const QWidget *chip)>;

// A small bold text on a rounded background, hugging its text; the shared drawing of the
// status and SEF chips.
class BadgeChip : public QWidget
{
    Q_OBJECT

public:
    // `maxLines` 0: no limit.
    BadgeChip(const QString &text, BadgeChipInk ink, int maxLines, QWidget *parent = nullptr);

    QString text() const;
    BadgeChipColors currentColors() const { return m_ink(this); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::DesignLabel *m_label;
    BadgeChipInk m_ink;
};

} // namespace korvik::invoices
