#pragma once

#include <QLabel>
#include <QList>

#include <utility>

namespace korvik::design {

// A QLabel that remembers its height for the widths it was asked at, for as long as its text,
// font and wrapping stay. QLabel lays its text out again at every such question, and a
// relayout asks each label of the boxes on its way several times (heights and minimum
// heights, a scroll area at two widths), so a word-wrapped label that a form shows among many
// was shaped over and over at every keystroke.
class MeasuredLabel : public QLabel
{
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // What the heights were measured for.
    struct Basis
    {
        QString text;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        QMargins contents;
        bool operator==(const Basis &) const = default;
    };
    Basis basis() const;

    mutable Basis m_basis;
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace korvik::design
