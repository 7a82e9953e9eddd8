#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace korvik::design {

// The body of a section page: a frameless vertical scroll area (widgetResizable, so the
// kit's height-for-width layouts are honoured) around a column padded with the page inset
// and 16 between its blocks. Pages add their blocks to column(); a stretch stays last.
class LumenoScrollingBody : public QScrollArea
{
    Q_OBJECT

public:
    explicit LumenoScrollingBody(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Adds a block above the closing stretch.
    void addBlock(QWidget *block);

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace korvik::design
