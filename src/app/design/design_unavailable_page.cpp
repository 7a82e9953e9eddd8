/*
 * Assembles a page from a heading and a fixed note in a padded column, then hands that body to the
 * page scaffold, which fills the widget.
 */
#include "app/design/design_unavailable_page.h"

#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_scaffold.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::design {

QString DesignUnavailablePage::unavailableText()
{
    return QStringLiteral("Ova stranica još nije dostupna.");
}

DesignUnavailablePage::DesignUnavailablePage(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    LumenoDesign::bindPagePadding(body, column);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("page-title-") + title);
    // No font is set here; the property only names the style for whatever reads it.
    heading->setProperty("textStyle", QStringLiteral("headlineSmall"));
    heading->setWordWrap(true);
    auto *note = new QLabel(unavailableText());
    note->setObjectName(QStringLiteral("unavailableText"));
    note->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(note);
    // The stretch takes the spare height and keeps both texts at the top.
    column->addStretch();
    auto *layout = new QVBoxLayout(this);
    // No margins here, since the body has its own padding.
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new LumenoPageScaffold(body);
    layout->addWidget(m_scaffold);
}

} // namespace korvik::design
