#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// The SEF environment of a company's configuration and of a document. Its name ("demo",
// "production") is the stored form: in the preferences, in invoices.sef_import_environment
// and in sef_sync_ledgers.environment.
class SefEnvironment
{
public:
    enum Value { demo, production };

    constexpr SefEnvironment(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }      // NOLINT(google-explicit-constructor)

    static const QList<SefEnvironment> &values();
    // The value of exactly that name; nothing for any other text (the match is case-sensitive).
    static std::optional<SefEnvironment> fromName(QStringView name);
    QString name() const;
    // How user texts write it: "DEMO SEF" or "SEF".
    QString label() const;

    // The environment a document was sent to or imported from. A row from before the column
    // existed has no stored environment but may carry SEF ids: those were demo sends. An
    // unrecognised stored text gives no environment, so nothing is sent anywhere on a guess.
    static std::optional<SefEnvironment> ofInvoice(const database::Invoice &invoice);

private:
    Value m_value;
};

} // namespace korvik::invoices
