#pragma once

#include "core/forms/feedback_queue.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace korvik::forms {

// The overlay area in which central notices and dialogs are shown: one per page stack and one
// per ActionFeedbackHost. It is attached to the widget that covers that area and lives as
// long as that widget, and with it the notice queue of the area.
class FeedbackOverlay : public QObject
{
    Q_OBJECT

public:
    // The overlay of the area, made on first use.
    static FeedbackOverlay *attach(QWidget *area);
    // The overlay of the nearest area above (or at) the widget, or null when there is none.
    static FeedbackOverlay *nearest(const QWidget *context);
    ~FeedbackOverlay() override;

    QWidget *area() const { return m_area; }
    FeedbackQueue &queue() { return *m_queue; }

    // Adds a view that covers the whole area (or, when it does not fill, is centred in it),
    // kept above every other child of the area.
    void insert(QWidget *view, bool fill);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FeedbackOverlay(QWidget *area);
    class Surface;

    void layoutViews();

    QPointer<QWidget> m_area;
    std::unique_ptr<Surface> m_surface;
    std::unique_ptr<FeedbackQueue> m_queue;
    QList<QPointer<QWidget>> m_views;
    QList<QPointer<QWidget>> m_filling;
};

} // namespace korvik::forms
