#pragma once

// An overlay: widgets shown on top of everything else of one host widget, for notices and
// central dialogs. Every navigator has one; views outside any navigator get one from the
// feedback host. Overlay::of() finds the nearest overlay at or above a widget, so a notice
// posted from a page appears over that page's navigator and nowhere else.
//
// Entries are children of the host, kept above its other children and laid out when the
// host or the entry changes size:
//   Fill    the entry covers the host (a dimming barrier with a card inside it)
//   Center  the entry keeps its size hint, bounded by the host less the margin, centred;
//           input beside it reaches what lies underneath (a passive notice)
// An entry that is destroyed leaves the overlay by itself.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace korvik::app::navigation {

class Overlay : public QObject
{
    Q_OBJECT

public:
    enum class Placement { Fill, Center };

    // Owned by `host`. A host has at most one overlay; use of() to find it.
    explicit Overlay(QWidget *host);

    static Overlay *of(const QWidget *widget);

    QWidget *host() const { return m_host; }

    // Inserts `entry` on top of all entries and shows it. The host takes ownership.
    void insert(QWidget *entry, Placement placement = Placement::Fill);
    // Takes the entry out and deletes it (later, so that it may be the caller).
    void remove(QWidget *entry);
    bool contains(const QWidget *entry) const;
    QList<QWidget *> entries() const;

    // Space kept free around a centred entry.
    void setCenterMargin(int margin);

    // Puts the entries back above the host's other children (the navigator calls it after
    // it showed a new route).
    void raiseEntries();

Q_SIGNALS:
    void entriesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        Placement placement;
    };

    void layoutEntry(const Entry &entry) const;
    void layoutEntries() const;
    void drop(QObject *widget);

    QWidget *m_host;
    QList<Entry> m_entries;
    int m_centerMargin = 24;
};

} // namespace korvik::app::navigation
