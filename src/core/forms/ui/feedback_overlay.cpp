#include "core/forms/ui/feedback_overlay.h"

#include "core/forms/ui/action_feedback_view.h"

#include <QEvent>
#include <QTimer>

namespace korvik::forms {

namespace {
constexpr char kOverlayProperty[] = "korvikFeedbackOverlay";
}

class FeedbackOverlay::Surface : public NoticeSurface
{
public:
    explicit Surface(FeedbackOverlay &overlay) : m_overlay(overlay) {}

    class ViewEntry : public Entry
    {
    public:
        explicit ViewEntry(QWidget *view) : m_view(view) {}
        ~ViewEntry() override
        {
            if (m_view) {
                m_view->hide();
                m_view->deleteLater();
            }
        }

    private:
        QPointer<QWidget> m_view;
    };

    bool isMounted() const override { return !m_overlay.m_area.isNull(); }

    std::unique_ptr<Entry> insert(const Notice &notice, std::function<void()> onClose) override
    {
        auto *view = new ActionFeedbackView(notice, std::move(onClose), m_overlay.m_area);
        m_overlay.insert(view, isBlocking(notice.kind));
        view->takeFocus();
        return std::make_unique<ViewEntry>(view);
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        QTimer::singleShot(delay, &m_overlay, std::move(callback));
    }

private:
    FeedbackOverlay &m_overlay;
};

FeedbackOverlay::FeedbackOverlay(QWidget *area)
    : QObject(area), m_area(area), m_surface(std::make_unique<Surface>(*this)),
      m_queue(std::make_unique<FeedbackQueue>(*m_surface))
{
    area->installEventFilter(this);
}

FeedbackOverlay::~FeedbackOverlay()
{
    // The queue goes first: its entries still refer to the surface.
    m_queue.reset();
}

FeedbackOverlay *FeedbackOverlay::attach(QWidget *area)
{
    if (auto *existing = area->property(kOverlayProperty).value<FeedbackOverlay *>())
        return existing;
    auto *overlay = new FeedbackOverlay(area);
    area->setProperty(kOverlayProperty, QVariant::fromValue(overlay));
    return overlay;
}

FeedbackOverlay *FeedbackOverlay::nearest(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *overlay = w->property(kOverlayProperty).value<FeedbackOverlay *>())
            return overlay;
    }
    return nullptr;
}

void FeedbackOverlay::insert(QWidget *view, bool fill)
{
    m_views.append(view);
    if (fill)
        m_filling.append(view);
    layoutViews();
    view->show();
    view->raise();
}

void FeedbackOverlay::layoutViews()
{
    m_views.removeAll(nullptr);
    m_filling.removeAll(nullptr);
    if (!m_area)
        return;
    const QRect all = m_area->rect();
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        if (m_filling.contains(view)) {
            view->setGeometry(all);
        } else {
            // A passive notice covers only its card, so taps beside it reach the page.
            const int margin = 24;
            const int width = std::min(view->maximumWidth(), all.width() - 2 * margin);
            const int height =
                std::min(view->heightForWidth(width) > 0 ? view->heightForWidth(width) : view->sizeHint().height(),
                         all.height() - 2 * margin);
            view->setGeometry(
                QRect(all.center().x() - width / 2 + 1, all.center().y() - height / 2 + 1, width, height));
        }
    }
}

bool FeedbackOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            layoutViews();
            break;
        case QEvent::ChildAdded:
            // A page pushed after a notice must not cover it.
            QTimer::singleShot(0, this, [this] {
                for (const QPointer<QWidget> &view : std::as_const(m_views)) {
                    if (view)
                        view->raise();
                }
            });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvik::forms
