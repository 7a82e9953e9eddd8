#pragma once

#include "core/time/date_time.h"
#include "features/settings/domain/invoice_settings.h"

#include <QObject>

#include <functional>

namespace korvik::invoices {
struct InvoiceDocumentData;
}

namespace korvik::settings {

// What the invoice settings page edits: a copy of the company settings whose page fields
// the sections change, the next invoice number of the current year for the live sample, and
// the rules that turn them into the saved edit and into the sample document of the preview.
// No widgets.
class InvoiceSettingsDraft : public QObject
{
    Q_OBJECT

public:
    explicit InvoiceSettingsDraft(QObject *parent = nullptr);

    void load(InvoiceSettings settings, qint64 nextNumber, int year, DateTime today);
    bool isLoaded() const { return m_loaded; }
    const InvoiceSettings &value() const { return m_value; }
    // Changes the edited copy and tells the page.
    void update(const std::function<void(InvoiceSettings &)> &change);

    qint64 nextNumber() const { return m_nextNumber; }
    int year() const { return m_year; }
    // The next number as the edited format writes it.
    QString sampleNumber() const;
    invoices::InvoiceDocumentData sampleDocument() const;

    // The fields this page owns, taken from `edited` into settings read afresh: the
    // document name, numbering, defaults, note templates, branding, the turnover-book order
    // and both limits with their behaviours. Everything else (the agency's data, the bank
    // account, the SEF switch) stays as `fresh` has it, so another page's save is kept. A note
    // template that `fresh` holds and that the page never knew (`knownTemplateIds`: loaded or
    // added here) was added elsewhere meanwhile (the editor's notes): it is kept.
    static InvoiceSettings applyPageFields(InvoiceSettings fresh, const InvoiceSettings &edited,
                                           const QStringList &knownTemplateIds = {});
    // Whether the fields applyPageFields takes are the same in both.
    static bool samePageFields(const InvoiceSettings &a, const InvoiceSettings &b);
    // The ids of the note templates the page loaded or added itself.
    const QStringList &knownTemplateIds() const { return m_knownTemplateIds; }
    void markTemplateKnown(const QString &id);
    // The sample invoice of the preview: the issuer and look of `settings`, a fixed client
    // and two items, numbered `numberLabel` and dated `today`.
    static invoices::InvoiceDocumentData sampleDocument(const InvoiceSettings &settings, const QString &numberLabel,
                                                        const DateTime &today);

Q_SIGNALS:
    void changed();

private:
    InvoiceSettings m_value;
    qint64 m_nextNumber = 1;
    int m_year = 0;
    DateTime m_today;
    QStringList m_knownTemplateIds;
    bool m_loaded = false;
};

} // namespace korvik::settings
