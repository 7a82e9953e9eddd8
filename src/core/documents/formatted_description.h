#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace korvik::documents {

// One styled stretch of an item description.
struct DescriptionRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const DescriptionRun &, const DescriptionRun &) = default;
};

// The rich description of an invoice item: an ordered list of runs, kept beside the plain
// description as JSON. Immutable once built.
class FormattedDescription
{
public:
    FormattedDescription() = default;
    explicit FormattedDescription(QList<DescriptionRun> runs);

    // Decodes the stored JSON. Anything unusable (absent, not JSON, not an array, an element
    // without a text "text") gives the plain fallback: one unstyled run of plainText, or no
    // run when plainText is empty. Never throws: a damaged row must still show its text.
    static FormattedDescription read(const std::optional<QString> &formattedJson, const QString &plainText);

    const QList<DescriptionRun> &runs() const noexcept { return m_runs; }
    bool isEmpty() const noexcept { return m_runs.isEmpty(); }

    // The runs' texts joined without separator.
    QString text() const;

    // The stored form: [{"text":..,"bold":..,"italic":..,"underline":..},...] with no white
    // space; an empty description is "[]".
    QString encode() const;

    friend bool operator==(const FormattedDescription &, const FormattedDescription &) = default;

private:
    QList<DescriptionRun> m_runs;
};

} // namespace korvik::documents
