#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/time/date_time.h"
#include "features/settings/domain/invoice_settings.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvik::platform {
class Clock;
}

namespace korvik::settings {

// The company settings in the single company row. Every read ensures the row (single-row
// rule) and brings the legacy bank account in step first; every write is one transaction.
class InvoiceSettingsRepository
{
public:
    // Changes the fields of one page on settings read afresh inside the save's transaction.
    // Runs on the database worker: a plain function of the value, touching nothing else.
    using Edit = std::function<InvoiceSettings(InvoiceSettings)>;

    explicit InvoiceSettingsRepository(std::shared_ptr<database::AppDatabase> database,
                                       std::shared_ptr<const platform::Clock> clock = nullptr);

    QCoro::Task<InvoiceSettings> get() const;
    // The stored setup flag; false without a row (none is created).
    QCoro::Task<bool> isSetupCompleted() const;
    // Writes the settings' columns (README.md lists them) with setup_completed true and
    // updated_at `savedAt`; every other column stays.
    QCoro::Task<> save(InvoiceSettings settings, DateTime savedAt) const;
    // What a page saves: `edit` applied to a fresh read, then written as save() writes, so
    // two pages never overwrite each other's fields. Returns the settings as stored.
    QCoro::Task<InvoiceSettings> update(Edit edit, DateTime savedAt) const;
    // Adds a note template of the normalised text, or returns the one with that text.
    // Refuses an empty text with "Unesite napomenu.". `updated_at` stays.
    QCoro::Task<InvoiceNoteTemplate> addNote(QString text) const;
    // The SEF small-taxpayer treatment as the default of new documents: "SS" and
    // "PDV-RS-33" when on, NULL and NULL when off. `updated_at` stays.
    QCoro::Task<> setSefSmallTaxpayerDefault(bool on) const;

    // The columns a save writes.
    static database::CompaniesCompanion saveColumns(const InvoiceSettings &settings, DateTime savedAt);

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::settings
