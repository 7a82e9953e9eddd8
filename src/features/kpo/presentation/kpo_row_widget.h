#pragma once

#include "features/kpo/domain/kpo_row.h"

#include <QWidget>

class QLabel;

namespace korvik::kpo {

// One line of the book on screen, named "kpoRow-" + its ordinal: a table row (the ordinal
// 64 wide, the date over the description, three amounts of 136 right-aligned, a rule below)
// or, on a narrow page, a card (ordinal and date, the description, then "Proizvodi",
// "Usluge" and "Svega" with their amounts). A voided line has a faint error-coloured
// background and "STORNO — " before its description. Reused for other lines while
// scrolling: setRow rebinds it.
class KpoRowWidget : public QWidget
{
    Q_OBJECT

public:
    KpoRowWidget(bool tableRow, QWidget *parent = nullptr);

    void setRow(const KpoRow &row);
    const KpoRow &row() const { return m_row; }
    bool isTableRow() const { return m_tableRow; }
    // The texts shown, top to bottom and left to right (tests, screen readers).
    QStringList texts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int ordinalWidth = 64;
    static constexpr int amountWidth = 136;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_tableRow;
    KpoRow m_row;
    QLabel *m_ordinal = nullptr; // the card's first line holds ordinal and date
    QLabel *m_date = nullptr;
    QLabel *m_description = nullptr;
    QList<QLabel *> m_amounts; // products, services, total
};

} // namespace korvik::kpo
