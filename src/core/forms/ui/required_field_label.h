#pragma once

#include <QWidget>

class QLabel;

namespace korvik::forms {

// The label of a required field: the text (which may wrap) followed by " *" in the colour
// scheme's error colour. Forms pass it as a field's custom label.
class RequiredFieldLabel : public QWidget
{
    Q_OBJECT

public:
    explicit RequiredFieldLabel(const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_text;
};

} // namespace korvik::forms
