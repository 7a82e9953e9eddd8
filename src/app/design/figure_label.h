#pragma once

#include <QLabel>

#include <optional>

namespace korvik::design {

// A plain-text label for a figure that changes as the user types (a total): it
// measures a new text once, where QLabel lays it out three times for its two hints. With a
// word-wrapped or rich text it is a plain QLabel.
class FigureLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool measuresItself() const;

    // What the hint was measured for.
    struct Basis
    {
        QString text;
        int margin = 0;
        QMargins contents;
        Qt::Alignment alignment;
        bool operator==(const Basis &) const = default;
    };
    mutable Basis m_basis;
    mutable QSize m_hint;
    mutable qreal m_glyphAdvances = 0;
    mutable int m_shapedWidth = 0;
    // Whether the font's ten digits are as wide: a figure whose digits change then keeps the
    // widths of its glyphs without looking each up.
    mutable std::optional<bool> m_tabularDigits;
    mutable bool m_measured = false;
};

} // namespace korvik::design
