#pragma once

#include <QLabel>

namespace korvik::design {

// A label whose width its owner fixes, so that only its number of lines decides its size: the
// size measured for a text is kept while the next texts have as many lines in the same font.
// A figure that changes at every keystroke then changes no layout around it, and a layout
// asking it shapes nothing. The width of its hint is that of the text it was measured with.
class LineCountLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // What the size was measured for.
    struct Basis
    {
        qsizetype lines = -1;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        QMargins contents;
        bool operator==(const Basis &) const = default;
    };
    void measure() const;

    mutable Basis m_basis;
    mutable QSize m_hint;
    mutable QSize m_minimumHint;
};

} // namespace korvik::design
