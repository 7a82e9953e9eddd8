#pragma once

#include "core/documents/formatted_description.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace korvik::forms {

// The state behind a rich item description: the text, its selection and one style mask per
// UTF-16 unit, kept aligned with the text through every edit. The editor stores text() as
// the plain description and document().encode() as the formatted JSON.
class DescriptionController : public QObject
{
    Q_OBJECT

public:
    enum StyleBit { Bold = 1, Italic = 2, Underline = 4 };

    DescriptionController(const std::optional<QString> &formattedJson, const QString &plainText,
                          QObject *parent = nullptr);

    // Replaces text and masks from the stored form (a valid JSON wins over the plain text).
    // The selection becomes invalid (-1, -1); the typing style stays.
    void load(const std::optional<QString> &formattedJson, const QString &plainText);

    const QString &text() const noexcept { return m_text; }
    int selectionBase() const noexcept { return m_selectionBase; }
    int selectionExtent() const noexcept { return m_selectionExtent; }
    const QList<int> &styles() const noexcept { return m_styles; }
    int typingStyle() const noexcept { return m_typingStyle; }

    // Every change of text or selection goes through here. The changed stretch is found by
    // the longest common prefix, then the longest common suffix after it; removed units lose
    // their masks and inserted ones get the typing style.
    void setValue(const QString &text, int selectionBase, int selectionExtent);

    // The text split into maximal stretches of equal masks.
    documents::FormattedDescription document() const;

    // Collapsed or invalid selection: flips the bit of the typing style. Otherwise clears the
    // bit in the selection when every unit has it, else sets it in all of them.
    void toggle(StyleBit bit);
    // Adds or removes "• " at the start of the cursor's line.
    void bullet();

signals:
    void changed();

private:
    QString m_text;
    int m_selectionBase = -1;
    int m_selectionExtent = -1;
    QList<int> m_styles;
    int m_typingStyle = 0;
};

} // namespace korvik::forms
