/*
 * Stacks widgets over a host by making them its children and placing them by hand. An event filter
 * on the host lays out all entries again when it resizes or gets a layout request; a layout
 * request of one entry lays out just that entry. Entries leave the list through drop(), called by
 * remove() or by the widget's destroyed signal. List order is stacking order, which raiseEntries()
 * restores.
 */
#include "app/navigation/overlay.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace korvik::app::navigation {

namespace {
const QString overlayObjectName = QStringLiteral("korvikOverlay");
}

Overlay::Overlay(QWidget *host) : QObject(host), m_host(host)
{
    setObjectName(overlayObjectName);
    host->installEventFilter(this);
}

Overlay *Overlay::of(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *overlay = current->findChild<Overlay *>(overlayObjectName, Qt::FindDirectChildrenOnly)) {
            return overlay;
        }
    }
    return nullptr;
}

void Overlay::insert(QWidget *entry, Placement placement)
{
    // A widget already in the list is left alone, so a second insert changes neither its placement
    // nor its position in the stack.
    if (!entry || contains(entry)) {
        return;
    }
    entry->setParent(m_host);
    m_entries.append({entry, placement});
    entry->installEventFilter(this);
    connect(entry, &QObject::destroyed, this, &Overlay::drop);
    layoutEntry(m_entries.last());
    entry->show();
    entry->raise();
    Q_EMIT entriesChanged();
}

void Overlay::remove(QWidget *entry)
{
    if (!contains(entry)) {
        return;
    }
    // The list shrinks now, while the widget lives until a later event loop turn. With the
    // destroyed connection cut below, that deletion does not come back to drop().
    drop(entry);
    entry->removeEventFilter(this);
    disconnect(entry, &QObject::destroyed, this, &Overlay::drop);
    entry->hide();
    entry->deleteLater();
}

void Overlay::drop(QObject *widget)
{
    const auto before = m_entries.size();
    // Qt clears a QPointer before it emits destroyed, so a dying entry is recognised by its null
    // pointer; the address match serves remove().
    m_entries.removeIf([widget](const Entry &entry) { return !entry.widget || entry.widget == widget; });
    if (m_entries.size() != before) {
        Q_EMIT entriesChanged();
    }
}

bool Overlay::contains(const QWidget *entry) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [entry](const Entry &e) { return e.widget == entry; });
}

QList<QWidget *> Overlay::entries() const
{
    QList<QWidget *> result;
    for (const auto &entry : m_entries) {
        if (entry.widget) {
            result.append(entry.widget);
        }
    }
    return result;
}

void Overlay::setCenterMargin(int margin)
{
    m_centerMargin = margin;
    layoutEntries();
}

void Overlay::raiseEntries()
{
    for (const auto &entry : m_entries) {
        if (entry.widget) {
            entry.widget->raise();
        }
    }
}

void Overlay::layoutEntry(const Entry &entry) const
{
    QWidget *widget = entry.widget;
    if (!widget) {
        return;
    }
    const QRect area = m_host->rect();
    if (entry.placement == Placement::Fill) {
        widget->setGeometry(area);
        return;
    }
    // With the default margin of 24, a 400 by 300 host leaves 352 by 252, and a 500 by 100 hint
    // becomes 352 by 100. A host smaller than both margins gives a negative extent, which the
    // std::max calls below turn into 0.
    const QRect available = area.adjusted(m_centerMargin, m_centerMargin, -m_centerMargin, -m_centerMargin);
    QSize size = widget->sizeHint().expandedTo(widget->minimumSizeHint()).boundedTo(widget->maximumSize());
    size.setWidth(std::min(size.width(), std::max(0, available.width())));
    // Asked only after the width is final, since wrapped text needs more height when it is
    // narrower.
    if (widget->hasHeightForWidth()) {
        size.setHeight(widget->heightForWidth(size.width()));
    }
    size.setHeight(std::min(size.height(), std::max(0, available.height())));
    QRect geometry(QPoint(), size);
    geometry.moveCenter(area.center());
    widget->setGeometry(geometry);
}

void Overlay::layoutEntries() const
{
    for (const auto &entry : m_entries) {
        layoutEntry(entry);
    }
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        layoutEntries();
    } else if (watched != m_host && event->type() == QEvent::LayoutRequest) {
        for (const auto &entry : m_entries) {
            if (entry.widget == watched) {
                layoutEntry(entry);
            }
        }
    }
    // The base filter returns false, so watched events are only observed and still reach their
    // widget.
    return QObject::eventFilter(watched, event);
}

} // namespace korvik::app::navigation
