#pragma once

// The view shown in place of a page (or any view) whose construction threw. The builder is
// a global hook: diagnostics registers the one with the program's text at start-up; until
// then a plain, empty surface stands in. buildOrFallback() is what the navigator and the
// gates use to build views: the failure goes to reportError() and the fallback comes back.

#include "app/hooks/error_hooks.h"

#include <QWidget>

#include <functional>

namespace korvik::app {

// A plain surface with 16 px of padding around a wrapped text.
class FallbackView : public QWidget
{
    Q_OBJECT

public:
    explicit FallbackView(const QString &text, QWidget *parent = nullptr);
};

using FallbackViewBuilder = std::function<QWidget *(const ErrorReport &report)>;

// Replaces the builder and returns the previous one.
FallbackViewBuilder setFallbackViewBuilder(FallbackViewBuilder builder);

// Runs `build`; when it throws, reports the failure (ErrorOrigin::Toolkit) and returns the
// fallback view instead. Never returns null: a build that returns null also gets the
// fallback.
QWidget *buildOrFallback(const std::function<QWidget *()> &build);

} // namespace korvik::app
