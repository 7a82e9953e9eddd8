#pragma once

#include <QWidget>

class QToolButton;

namespace korvik::forms {

// A section with a header that shows or hides its content. Form validation expands every
// section around an invalid field before it brings the field into view.
class CollapsibleSection : public QWidget
{
    Q_OBJECT

public:
    explicit CollapsibleSection(const QString &title, QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QToolButton *m_header;
    QWidget *m_content;
    bool m_expanded = true;
};

} // namespace korvik::forms
