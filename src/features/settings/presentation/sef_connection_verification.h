#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <exception>

class QWidget;

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::settings {

// The user text of a connection check that failed: a SefConnectionException's own message, a
// SEF read failure's standard text (a refused key: "SEF API ključ nije ispravan za izabrano
// okruženje."), else "SEF pristup nije dostupan. Proverite internet vezu i pokušajte ponovo.".
QString sefConnectionFailureText(std::exception_ptr failure);

// Checks the active agency's SEF connection (SefConnectionVerifier over a fresh client of
// sefReadHttpClientFactoryProvider, paced by sefConnectionReadRetryProvider) and, while
// `context` is still shown, reports "DEMO SEF je uspešno povezan." / "SEF je uspešno
// povezan." or the failure's text. The check stops between reads once `context` is gone.
// Afterwards the client is let go and the SEF configuration providers are invalidated, so
// every reader sees what is stored now. True when the connection was verified.
QCoro::Task<bool> showSefConnectionVerification(QWidget *context, app::providers::ProviderContainer *container);

} // namespace korvik::settings
