#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class QRegularExpression;

namespace korvik::database {
struct Company;
}

namespace korvik::invoices {

// How the company numbers its invoices: up to three elements in a stored order (the label,
// the zero-padded sequence and the year), the first and second joined by separator 1, the
// second and third by separator 2. An empty label is left out, and the elements that remain
// are joined in that way. With "label,sequence,year", "-", "/", label INV, 3 digits and a
// four-digit year the 7th invoice of 2025 is INV-007/2025; the defaults give 7/2025.
class InvoiceNumberFormat
{
public:
    enum class Element { label, sequence, year };

    // The defaults of a new company row: sequence and four-digit year joined by "/".
    InvoiceNumberFormat();
    InvoiceNumberFormat(QString label, qint64 sequenceDigits, qint64 yearDigits, QList<Element> order,
                        QString separator1, QString separator2);

    // From invoice_number_prefix, invoice_number_digits, invoice_year_digits,
    // invoice_number_order (codes joined by ","; an unrecognised code counts as sequence),
    // invoice_separator1 and invoice_separator2.
    static InvoiceNumberFormat fromCompany(const database::Company &company);

    QString format(qint64 number, int year) const;

    // The year element is written with four digits.
    bool writesFourDigitYears() const;
    // The sequence of a number written in this format for the year: the trimmed text must be
    // the format's rendering with digits in place of the sequence; none otherwise, and none
    // for a sequence that is not a positive 64-bit number.
    std::optional<qint64> readSequence(const QString &text, int year) const;
    // The year of a number written in this format with any digits for the sequence and a
    // four-digit year from 1900 to 2099; none when it does not match or the format writes no
    // four-digit year.
    std::optional<int> readYear(const QString &text) const;

    const QString &label() const { return m_label; }
    qint64 sequenceDigits() const { return m_sequenceDigits; }
    qint64 yearDigits() const { return m_yearDigits; }
    const QList<Element> &order() const { return m_order; }
    const QString &separator1() const { return m_separator1; }
    const QString &separator2() const { return m_separator2; }

    friend bool operator==(const InvoiceNumberFormat &, const InvoiceNumberFormat &) = default;

private:
    // The regular-expression parts that stand for the sequence and the year, first and
    // repeated.
    struct Fragments
    {
        QString sequence;
        QString sequenceAgain;
        QString year;
        QString yearAgain;
    };

    QString yearText(int year) const;
    QRegularExpression matcher(const Fragments &fragments) const;

    QString m_label;
    qint64 m_sequenceDigits = 1;
    qint64 m_yearDigits = 4;
    QList<Element> m_order;
    QString m_separator1;
    QString m_separator2;
};

} // namespace korvik::invoices
