#pragma once

#include "core/forms/feedback_queue.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPushButton;
class QFrame;

namespace korvik::forms {

// Builds the message body of a notice whose content is not plain text.
using NoticeContentFactory = std::function<QWidget *(QWidget *parent)>;

// The colour of a kind's icon in the current theme.
QColor feedbackColor(FeedbackKind kind, const QWidget *context);

// One notice on screen: the card keyed "centralActionFeedback" with the kind's icon and title,
// the message and, for blocking kinds, "U redu" over a dimming barrier that absorbs all
// input; passive kinds carry a close button instead and no barrier.
class ActionFeedbackView : public QWidget
{
    Q_OBJECT

public:
    ActionFeedbackView(const Notice &notice, std::function<void()> onClose, QWidget *parent);

    bool blocking() const { return m_blocking; }
    void takeFocus();
    QFrame *card() const { return m_card; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_blocking;
    std::function<void()> m_onClose;
    QFrame *m_card = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace korvik::forms
