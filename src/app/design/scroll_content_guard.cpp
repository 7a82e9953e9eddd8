/*
 * Filters the layout requests that reach a scroll area's viewport. For each one it collects the
 * content's current answers and compares them with those of the last request let through. Equal
 * answers stop the request; different ones are stored and the request goes on to the area.
 */
#include "app/design/scroll_content_guard.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QSizePolicy>

namespace korvik::design {

namespace {

// What QScrollArea reads of its content and of itself when it lays the content out.
struct ContentAnswers
{
    // Only compared, never followed, so replacing the content widget counts as a change.
    const QWidget *content = nullptr;
    QSize area;
    QSize viewport;
    QSize hint;
    QSize minimumHint;
    QSize minimum;
    QSize maximum;
    QSizePolicy policy;
    // Stays -1 for content whose height does not depend on its width.
    int heightAtViewport = -1;

    bool operator==(const ContentAnswers &) const = default;
};

ContentAnswers answersOf(const QScrollArea *scroll, const QWidget *content)
{
    const QWidget *viewport = scroll->viewport();
    ContentAnswers answers{content,
                           scroll->size(),
                           viewport->size(),
                           content->sizeHint(),
                           content->minimumSizeHint(),
                           content->minimumSize(),
                           content->maximumSize(),
                           content->sizePolicy(),
                           -1};
    // A layout, when there is one, decides this in place of the widget's own size policy.
    const bool heightForWidth =
        content->layout() ? content->layout()->hasHeightForWidth() : content->sizePolicy().hasHeightForWidth();
    if (heightForWidth)
        answers.heightAtViewport = content->heightForWidth(viewport->width());
    return answers;
}

class ContentRequestFilter final : public QObject
{
public:
    explicit ContentRequestFilter(QScrollArea *scroll) : QObject(scroll), m_scroll(scroll) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::LayoutRequest || watched != m_scroll->viewport())
            return false;
        const QWidget *content = m_scroll->widget();
        // Without content, or when the area does not resize it, the request passes and the stored
        // answers stay as they were.
        if (!content || !m_scroll->widgetResizable())
            return false;
        ContentAnswers now = answersOf(m_scroll, content);
        // The area's layout of its content is a function of these answers alone.
        if (m_heard && now == m_last)
            return true;
        m_last = std::move(now);
        // Until a first request has passed, m_last holds only defaults and must not stop anything.
        m_heard = true;
        return false;
    }

private:
    QScrollArea *m_scroll;
    ContentAnswers m_last;
    bool m_heard = false;
};

} // namespace

void guardScrollContentRequests(QScrollArea *scroll)
{
    // The filter is a child of the scroll area and goes with it. Qt asks the most recently
    // installed filter first, so it runs before the one the area already has on its viewport.
    scroll->viewport()->installEventFilter(new ContentRequestFilter(scroll));
}

} // namespace korvik::design
