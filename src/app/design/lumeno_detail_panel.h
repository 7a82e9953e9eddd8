#pragma once

#include <QDialog>
#include <QFuture>
#include <QVariant>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <optional>

class QScrollArea;

namespace korvik::design {

// A modal panel for secondary detail: a title row with "Zatvori", a divider and the content
// in a scrolling area; at most 680 wide and 85% of the window high, no taller than needed.
class LumenoDetailPanel : public QDialog
{
    Q_OBJECT

public:
    static constexpr int maxPanelWidth = 680;
    static constexpr qreal maxHeightShare = 0.85;

    LumenoDetailPanel(const QString &title, QWidget *content, QWidget *parent);

    // Closes the panel with `result`; the close button and Escape close it without one.
    void closeWith(const QVariant &result);
    QVariant result() const { return m_result; }
    QScrollArea *contentScroll() const { return m_scroll; }

    // The panel that shows `content`, found from inside the content (for its buttons).
    static LumenoDetailPanel *of(const QWidget *content);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToContent();

    QScrollArea *m_scroll;
    QWidget *m_titleRow;
    QVariant m_result;
};

// Opens the panel over `context`'s window and returns at once; the future completes with
// the value it was closed with, or empty when closed otherwise (or taken down with its
// window).
QFuture<QVariant> openLumenoDetailPanel(QWidget *context, const QString &title, QWidget *content);

template <typename T>
QCoro::Task<std::optional<T>> showLumenoDetailPanel(QWidget *context, QString title, QWidget *content)
{
    const QVariant result = co_await openLumenoDetailPanel(context, title, content);
    if (!result.isValid() || !result.canConvert<T>())
        co_return std::nullopt;
    co_return result.value<T>();
}

} // namespace korvik::design
