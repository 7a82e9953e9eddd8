#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

namespace korvik::design {

// The brand button of the top navigation: the logo and, unless compact, the name
// "Trevalo - Korvik" scaled down to fit; announced as "Trevalo - Korvik - Početna".
class DesignBrand : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr char logoAsset[] = "assets/tr_korvik.png";

    DesignBrand(std::function<void()> onTap, bool compact, const QColor &color, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    bool hasLogo() const { return !m_logo.isNull(); }
    // The factor the name is drawn at so that it fits (at most 1).
    qreal nameScale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect nameRect() const;

    bool m_compact;
    QColor m_color;
    QPixmap m_logo;
};

} // namespace korvik::design
