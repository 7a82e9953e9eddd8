#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QScrollArea;
class QAbstractButton;

namespace korvik::design {

// A single-choice row of segments. It shows the choice it is given: picking another segment
// calls `onChanged` with that segment's value, and the owner answers with setSelected.
// Without `onChanged` the control is disabled.
class TrevaloSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    struct Segment
    {
        QVariant value;
        QString label;
    };

    static constexpr int minimumSegmentHeight = 44;

    TrevaloSegmentedControl(QList<Segment> segments, const QVariant &selected,
                            std::function<void(const QVariant &value)> onChanged = {}, QWidget *parent = nullptr);

    void setSelected(const QVariant &selected);
    QVariant selected() const { return m_selected; }
    // The segment button labelled `label` (objectName "segment-" plus the label).
    QAbstractButton *segmentButton(const QString &label) const;
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SegmentButton;
    void pick(int index);
    bool isSelectedIndex(int index) const;

    QList<Segment> m_segments;
    QVariant m_selected;
    std::function<void(const QVariant &)> m_onChanged;
    QWidget *m_row;
    QScrollArea *m_scroll;
};

template <typename T> struct TrevaloSegment
{
    T value;
    QString label;
};

// The control over values of type T.
template <typename T>
TrevaloSegmentedControl *makeTrevaloSegmentedControl(const QList<TrevaloSegment<T>> &segments, const T &selected,
                                                     std::function<void(const T &value)> onChanged = {},
                                                     QWidget *parent = nullptr)
{
    QList<TrevaloSegmentedControl::Segment> plain;
    for (const TrevaloSegment<T> &segment : segments)
        plain.append({QVariant::fromValue(segment.value), segment.label});
    std::function<void(const QVariant &)> forward;
    if (onChanged)
        forward = [onChanged = std::move(onChanged)](const QVariant &value) { onChanged(value.value<T>()); };
    return new TrevaloSegmentedControl(std::move(plain), QVariant::fromValue(selected), std::move(forward), parent);
}

} // namespace korvik::design
