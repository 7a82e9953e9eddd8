#pragma once

// Lets a page refuse to be popped by a back request. Put one anywhere inside a page (the
// leave guard of an editor does); while any scope of the top page has canPop() false,
// Navigator::maybePop (back button, back request, the shell returning a section to its
// root) leaves the page in place and emits popBlocked with the result the request carried.
// The guard then asks its question and, when leaving is agreed, sets canPop and pops with
// that result itself. Navigator::pop is an explicit pop and is never blocked.

#include <QObject>
#include <QVariant>

class QWidget;

namespace korvik::app::navigation {

class PopScope : public QObject
{
    Q_OBJECT

public:
    explicit PopScope(QWidget *within, bool canPop = true);

    bool canPop() const { return m_canPop; }
    void setCanPop(bool canPop) { m_canPop = canPop; }

Q_SIGNALS:
    void popBlocked(const QVariant &result);

private:
    bool m_canPop;
};

} // namespace korvik::app::navigation
