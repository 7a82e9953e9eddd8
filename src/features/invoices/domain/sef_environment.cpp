/*
 * Converts the two environment values to and from their stored names and user labels, and works
 * out an invoice's environment from its row.
 */
#include "features/invoices/domain/sef_environment.h"

#include "core/database/rows/invoice.h"

namespace korvik::invoices {

const QList<SefEnvironment> &SefEnvironment::values()
{
    static const QList<SefEnvironment> all{demo, production};
    return all;
}

std::optional<SefEnvironment> SefEnvironment::fromName(QStringView name)
{
    // Compares against name() itself, so a text is recognised exactly when name() can produce it.
    for (const SefEnvironment value : values()) {
        if (name == value.name())
            return value;
    }
    return std::nullopt;
}

QString SefEnvironment::name() const
{
    return m_value == demo ? QStringLiteral("demo") : QStringLiteral("production");
}

QString SefEnvironment::label() const
{
    return m_value == demo ? QStringLiteral("DEMO SEF") : QStringLiteral("SEF");
}

std::optional<SefEnvironment> SefEnvironment::ofInvoice(const database::Invoice &invoice)
{
    if (invoice.sefImportEnvironment)
        return fromName(*invoice.sefImportEnvironment);
    // Reached only without a stored text; an unrecognised one has already returned nothing,
    // whatever ids the row carries.
    if (invoice.sefRequestId || invoice.sefInvoiceId || invoice.sefSalesInvoiceId)
        return demo;
    return std::nullopt;
}

} // namespace korvik::invoices
