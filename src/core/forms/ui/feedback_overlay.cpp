/*
 * Gives an overlay its own notice queue and supplies the surface the queue draws on. The surface
 * turns a notice into a view inside the overlay and hands back an entry; destroying that entry
 * takes the view away again. The overlay is the QObject parent of the whole arrangement, which is
 * also how of() finds an existing queue instead of making a second one.
 */
#include "core/forms/ui/feedback_overlay.h"

#include "app/navigation/overlay.h"
#include "core/forms/ui/action_feedback_view.h"

#include <QTimer>
#include <QWidget>

namespace korvik::forms {

using app::navigation::Overlay;

class FeedbackOverlay::Surface : public NoticeSurface
{
public:
    explicit Surface(FeedbackOverlay &owner) : m_owner(owner) {}

    class ViewEntry : public Entry
    {
    public:
        ViewEntry(Overlay *overlay, QWidget *view) : m_overlay(overlay), m_view(view) {}
        // Either the overlay or the view may already be gone when the entry is destroyed, hence
        // the guarded pointers; then there is nothing left to remove.
        ~ViewEntry() override
        {
            if (m_overlay && m_view)
                m_overlay->remove(m_view);
        }

    private:
        QPointer<Overlay> m_overlay;
        QPointer<QWidget> m_view;
    };

    bool isMounted() const override { return !m_owner.m_overlay.isNull(); }

    // Needs a live overlay, so isMounted() must hold before the call: the pointer is used here
    // without a check.
    std::unique_ptr<Entry> insert(const Notice &notice, std::function<void()> onClose) override
    {
        Overlay *overlay = m_owner.m_overlay;
        auto *view = new ActionFeedbackView(notice, std::move(onClose), overlay->host());
        // A passive notice covers only its card, so input beside it reaches the page.
        overlay->insert(view, isBlocking(notice.kind) ? Overlay::Placement::Fill : Overlay::Placement::Center);
        view->takeFocus();
        return std::make_unique<ViewEntry>(overlay, view);
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        // The owner is the timer's context object, so a callback still pending when the owner is
        // destroyed is dropped and does not reach a dead queue.
        QTimer::singleShot(delay, &m_owner, std::move(callback));
    }

private:
    FeedbackOverlay &m_owner;
};

FeedbackOverlay::FeedbackOverlay(Overlay *overlay)
    : QObject(overlay), m_overlay(overlay), m_surface(std::make_unique<Surface>(*this)),
      m_queue(std::make_unique<FeedbackQueue>(*m_surface))
{
}

FeedbackOverlay::~FeedbackOverlay()
{
    // The queue goes first: its entry still refers to the surface.
    m_queue.reset();
}

FeedbackOverlay *FeedbackOverlay::of(Overlay *overlay)
{
    if (!overlay)
        return nullptr;
    // Direct children only, so the queue of an overlay nested deeper is not mistaken for this
    // one's.
    if (auto *existing = overlay->findChild<FeedbackOverlay *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FeedbackOverlay(overlay);
}

FeedbackOverlay *FeedbackOverlay::nearest(const QWidget *context)
{
    return context ? of(Overlay::of(context)) : nullptr;
}

QWidget *FeedbackOverlay::area() const
{
    return m_overlay ? m_overlay->host() : nullptr;
}

} // namespace korvik::forms
