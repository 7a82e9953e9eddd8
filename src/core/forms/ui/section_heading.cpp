/*
 * Sets a label's font and text style from two flags and registers an accessibility factory, so
 * that the label is exposed with the heading role. Qt calls the factory when an interface for a
 * widget is requested.
 */
#include "core/forms/ui/section_heading.h"

#include <QAccessibleWidget>

namespace korvik::forms {

namespace {

// Qt passes the class name as the key, so the literal must match the class's full name, namespace
// included. Null leaves the object to other factories.
QAccessibleInterface *headingAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("korvik::forms::SectionHeading")) {
        if (auto *heading = qobject_cast<SectionHeading *>(object)) {
            class Heading : public QAccessibleWidget
            {
            public:
                explicit Heading(SectionHeading *w) : QAccessibleWidget(w, QAccessible::Heading) {}
                QString text(QAccessible::Text t) const override
                {
                    if (t == QAccessible::Name)
                        return static_cast<SectionHeading *>(widget())->text();
                    return QAccessibleWidget::text(t);
                }
            };
            return new Heading(heading);
        }
    }
    return nullptr;
}

void installHeadingFactory()
{
    // The initializer of a local static runs once, so only the first heading installs the factory.
    static const bool installed = [] {
        QAccessible::installFactory(headingAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

SectionHeading::SectionHeading(const QString &text, bool compact, bool prominent, QWidget *parent)
    : QLabel(text, parent), m_compact(compact), m_prominent(prominent)
{
    installHeadingFactory();
    setWordWrap(true);
    setProperty("textStyle", textStyle());
    QFont f = font();
    f.setWeight(QFont::Bold);
    // Prominent is tested first: with both flags set the size is 28, not 16. textStyle() follows
    // the same order.
    f.setPixelSize(m_prominent ? 28 : (m_compact ? 16 : 22));
    setFont(f);
    // The style sheet sets sizes per text style; the weight of a heading is always bold.
    setStyleSheet(QStringLiteral("font-weight: 700;"));
}

QString SectionHeading::textStyle() const
{
    if (m_prominent)
        return QStringLiteral("headlineMedium");
    return m_compact ? QStringLiteral("titleMedium") : QStringLiteral("titleLarge");
}

} // namespace korvik::forms
