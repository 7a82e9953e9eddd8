#pragma once

// A window for screen tests: a provider scope over the given container and a page stack
// with one root page, as the shell's sections hold them. Link korvik_testsupport_screens.

#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvik::testsupport {

// Types `text` into the field as the keyboard would. QTest types Latin-1 only; letters such
// as "č" go in as an input method would commit them.
inline void typeInto(QLineEdit *input, const QString &text)
{
    QVERIFY(input);
    input->clear();
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(input, char(c.unicode()));
        else
            input->insert(QString(c));
    }
}

// A left click in the middle of the widget (buttons, table rows, menu entries).
inline void tap(QWidget *target)
{
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

class ScreenHost
{
public:
    // `container` may be null: the screens then stand outside any workspace.
    ScreenHost(app::providers::ProviderContainer *container, std::function<QWidget *()> root, QSize size = {1280, 900})
    {
        m_window = std::make_unique<QWidget>();
        if (container)
            app::providers::ProviderScope::attach(m_window.get(), container);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new app::navigation::Navigator;
        layout->addWidget(m_navigator);
        m_navigator->pushRoute(app::navigation::RouteSpec::page(std::move(root)));
        m_window->resize(size);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    ~ScreenHost() { m_window.reset(); }

    QWidget *window() const { return m_window.get(); }
    app::navigation::Navigator *navigator() const { return m_navigator; }
    int depth() const { return int(m_navigator->routes().size()); }
    // The page of the top route.
    QWidget *top() const { return m_navigator->currentRoute() ? m_navigator->currentRoute()->page() : nullptr; }
    template <typename T> T *topAs() const { return qobject_cast<T *>(top()); }

    // A widget of the top page by object name (the page stack keeps lower pages alive).
    template <typename T = QWidget> T *find(const QString &name) const
    {
        QWidget *page = top();
        return page ? page->findChild<T *>(name) : nullptr;
    }

    // Types into the top page's line edit `name`; taps its button or row `name`.
    void type(const QString &name, const QString &text) const
    {
        auto *input = find<QLineEdit>(name);
        QVERIFY2(input, qPrintable(name));
        typeInto(input, text);
    }
    void click(const QString &name) const
    {
        QWidget *target = find(name);
        QVERIFY2(target, qPrintable(name));
        tap(target);
    }

    // The text of the central notice on screen, or empty.
    QString notice() const
    {
        const auto labels = m_window->findChildren<QLabel *>(QStringLiteral("centralActionFeedbackMessage"));
        for (QLabel *label : labels) {
            if (label->isVisible())
                return label->text();
        }
        return {};
    }

    // Closes the notice on screen with its button (validation notices stay until closed).
    void closeNotice() const
    {
        const auto buttons = m_window->findChildren<QAbstractButton *>(QStringLiteral("centralActionFeedbackOk"));
        for (QAbstractButton *button : buttons) {
            if (button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    }

private:
    std::unique_ptr<QWidget> m_window;
    app::navigation::Navigator *m_navigator = nullptr;
};

} // namespace korvik::testsupport
