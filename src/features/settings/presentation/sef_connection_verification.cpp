/*
 * Runs one check of the active agency's SEF access and turns its outcome into a notice and a bool.
 * Everything the check needs comes from the provider container: the company, then the
 * configuration repository, then a client for the verifier. An exception from any of these steps
 * is held as a pointer until the verifier is gone, and is only then turned into text.
 */
#include "features/settings/presentation/sef_connection_verification.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "core/forms/ui/action_feedback.h"
#include "features/invoices/application/sef/sef_connection_verifier.h"
#include "features/invoices/data/sef/sef_http_exchange.h"
#include "features/invoices/data/sef/sef_read_retry.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "features/settings/data/sef_agency_configuration_repository.h"

#include <QPointer>
#include <QWidget>

namespace korvik::settings {

using invoices::SefReadException;
using invoices::SefReadFailure;

namespace {

// Between two reads: a page that went away ends the check.
QCoro::Task<> stillShown(QPointer<QWidget> context)
{
    // The QPointer is null once the widget has been destroyed; a widget that is merely hidden
    // still passes.
    if (!context)
        throw StateError(QStringLiteral("Provera veze je prekinuta."));
    co_return;
}

} // namespace

QString sefConnectionFailureText(std::exception_ptr failure)
{
    // An exception_ptr can be inspected only by rethrowing it. It must not be null, so the caller
    // tests it first.
    try {
        std::rethrow_exception(failure);
    } catch (const invoices::SefConnectionException &error) {
        return error.message();
    } catch (const SefReadException &error) {
        if (error.failure() == SefReadFailure::unauthorized)
            return QStringLiteral("SEF API ključ nije ispravan za izabrano okruženje.");
        return error.failure().text();
    } catch (...) {
    }
    return QStringLiteral("SEF pristup nije dostupan. Proverite internet vezu i pokušajte ponovo.");
}

QCoro::Task<bool> showSefConnectionVerification(QWidget *context, app::providers::ProviderContainer *container)
{
    // The widget can be destroyed during any co_await below, so from here on it is reached through
    // this pointer alone.
    QPointer<QWidget> shown(context);
    std::exception_ptr failure;
    QString label;
    try {
        auto agencyTask = container->future(app::activeAgencyProvider);
        const database::Company company = co_await std::move(agencyTask);
        auto repositoryTask = container->future(app::sefAgencyConfigurationProvider);
        const std::shared_ptr<SefAgencyConfigurationRepository> repository = co_await std::move(repositoryTask);
        label = repository->environmentFor(company).label();
        const auto makeClient = container->read(app::sefReadHttpClientFactoryProvider);
        invoices::SefConnectionVerifier verifier(repository, makeClient(),
                                                 container->read(app::sefConnectionReadRetryProvider));
        invoices::SefConnectionVerifier::Guard guard = [shown] { return stillShown(shown); };
        co_await verifier.verifyAccess(company, std::move(guard));
    } catch (...) {
        // Keeping the exception lets success and failure share the steps below, which run after
        // the try block has destroyed the verifier.
        failure = std::current_exception();
    }
    // With the widget gone, the container is left untouched and no notice appears, but the caller
    // still gets the result.
    if (!shown)
        co_return !failure;
    container->invalidate(app::sefActiveConfigurationProvider);
    container->invalidate(app::sefStornoEnabledProvider);
    if (failure)
        forms::showActionFeedback(shown, sefConnectionFailureText(failure), forms::FeedbackKind::Error);
    else
        forms::showActionFeedback(shown, label + QStringLiteral(" je uspešno povezan."), forms::FeedbackKind::Success);
    co_return !failure;
}

} // namespace korvik::settings
