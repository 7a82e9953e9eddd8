#pragma once

#include <QLabel>

namespace korvik::forms {

// The bold heading of a form or page section: the large title style, the medium title style
// when compact, the medium headline style when prominent (prominent wins). Assistive
// technology reads it as a heading.
class SectionHeading : public QLabel
{
    Q_OBJECT

public:
    explicit SectionHeading(const QString &text, bool compact = false, bool prominent = false,
                            QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    bool prominent() const { return m_prominent; }
    // The text style it uses: "headlineMedium", "titleMedium" or "titleLarge".
    QString textStyle() const;

private:
    bool m_compact;
    bool m_prominent;
};

} // namespace korvik::forms
