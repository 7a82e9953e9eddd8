/*
 * Runs a view builder and turns a thrown exception or a null result into a report plus a
 * substitute widget. The substitute comes from a replaceable builder kept in a function-local
 * static; when that builder is unset, throws or returns null, an empty FallbackView takes its
 * place.
 */
#include "app/hooks/fallback_view.h"

#include "core/errors/errors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::app {

namespace {

FallbackViewBuilder &builderSlot()
{
    static FallbackViewBuilder builder;
    return builder;
}

QWidget *fallbackFor(const ErrorReport &report)
{
    // Calls a copy, so the builder stays alive even if it replaces itself through
    // setFallbackViewBuilder() while running.
    if (const FallbackViewBuilder builder = builderSlot()) {
        try {
            if (QWidget *view = builder(report)) {
                return view;
            }
        } catch (...) {
            reportError(ErrorOrigin::Toolkit, std::current_exception());
        }
    }
    return new FallbackView(QString());
}

} // namespace

FallbackView::FallbackView(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fallbackView"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("fallbackViewText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    layout->addStretch();
}

FallbackViewBuilder setFallbackViewBuilder(FallbackViewBuilder builder)
{
    return std::exchange(builderSlot(), std::move(builder));
}

QWidget *buildOrFallback(const std::function<QWidget *()> &build)
{
    std::exception_ptr failure;
    try {
        if (QWidget *view = build()) {
            return view;
        }
        // A null result becomes an exception, because describeError() rethrows the pointer it gets
        // and needs a real one.
        failure = std::make_exception_ptr(StateError(QStringLiteral("Prikaz nije napravljen.")));
    } catch (...) {
        failure = std::current_exception();
    }
    reportError(ErrorOrigin::Toolkit, failure);
    return fallbackFor(describeError(ErrorOrigin::Toolkit, failure));
}

} // namespace korvik::app
