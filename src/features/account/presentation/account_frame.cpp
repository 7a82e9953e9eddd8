#include "features/account/presentation/account_frame.h"

#include "app/design/design_assets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace korvik::account {

AccountFrame::AccountFrame(const QString &title, QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountFrame"));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("accountCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(maxCardWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto *header = new QHBoxLayout;
    auto *logo = new QLabel;
    const QPixmap pixmap(design::designAssetPath(QStringLiteral("assets/tr_korvik.png")));
    if (!pixmap.isNull())
        logo->setPixmap(pixmap.scaledToHeight(40, Qt::SmoothTransformation));
    header->addWidget(logo);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("page-title-") + title);
    QFont font = heading->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.4);
    else
        font.setPixelSize(int(font.pixelSize() * 1.4));
    font.setBold(true);
    heading->setFont(font);
    header->addWidget(heading, 1);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addLayout(header);
    column->addWidget(child);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch(2);
}

} // namespace korvik::account
