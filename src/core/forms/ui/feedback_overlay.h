#pragma once

#include "core/forms/feedback_queue.h"

#include "app/navigation/overlay.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace korvik::forms {

// The notice queue of one overlay (a navigator's, or an ActionFeedbackHost's). It is owned
// by the overlay, so the queue goes away together with it.
class FeedbackOverlay : public QObject
{
    Q_OBJECT

public:
    // The queue of the nearest overlay at or above the widget (made on first use), or null
    // when the widget has no overlay above it.
    static FeedbackOverlay *nearest(const QWidget *context);
    static FeedbackOverlay *of(app::navigation::Overlay *overlay);
    ~FeedbackOverlay() override;

    app::navigation::Overlay *overlay() const { return m_overlay; }
    QWidget *area() const;
    FeedbackQueue &queue() { return *m_queue; }

private:
    explicit FeedbackOverlay(app::navigation::Overlay *overlay);
    class Surface;

    QPointer<app::navigation::Overlay> m_overlay;
    std::unique_ptr<Surface> m_surface;
    std::unique_ptr<FeedbackQueue> m_queue;
};

} // namespace korvik::forms
