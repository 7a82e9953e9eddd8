/*
 * Lays out a page with a heading and a note that it is not available yet, kept at the top by a
 * stretch and wrapped in the common page scaffold.
 */
#include "app/shell/placeholder_page.h"

#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_scaffold.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::app::shell {

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    design::LumenoDesign::bindPagePadding(body, column);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("page-title-") + title);
    QFont font = heading->font();
    // A font sized in pixels has a point size of -1, so the pixel size is scaled then. 10 pt
    // becomes 16 pt; 13 px becomes 20.8, cut to 20 px.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.6);
    else
        font.setPixelSize(int(font.pixelSize() * 1.6));
    font.setBold(true);
    heading->setFont(font);
    auto *note = new QLabel(QStringLiteral("Ova stranica još nije dostupna."));
    column->addWidget(heading);
    column->addWidget(note);
    column->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body));
}

} // namespace korvik::app::shell
