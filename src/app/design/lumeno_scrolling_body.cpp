/*
 * Builds a scroll area around one padded column and keeps a stretch as the column's last item, so
 * spare height collects below the blocks.
 */
#include "app/design/lumeno_scrolling_body.h"

#include "app/design/lumeno_design.h"

#include <QVBoxLayout>

namespace korvik::design {

LumenoScrollingBody::LumenoScrollingBody(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("page-body-content"));
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(16);
    LumenoDesign::bindPagePadding(m_content, m_column);
    m_column->addStretch(1);
    setWidget(m_content);
}

void LumenoScrollingBody::addBlock(QWidget *block)
{
    // With two blocks and the stretch count() is 3, so the new block goes in at 2.
    m_column->insertWidget(m_column->count() - 1, block);
}

} // namespace korvik::design
