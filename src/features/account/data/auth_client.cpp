/*
 * Signs users in, up and out at the authentication service, holds the current session and renews
 * it before it ends. The public methods hand over to free coroutines that own a share of State, so
 * an operation under way can finish after the client is gone. A new session passes through
 * adopt(), which sets it, arms the timer, stores it and then emits the event; endHere() undoes
 * this in the same order. The timer leads through refreshDue() and renewInBackground() to
 * refreshSteps(), where calls with the same refresh token share one request.
 */
#include "features/account/data/auth_client.h"

#include "features/account/data/auth_errors.h"
#include "features/account/data/auth_stores.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <QCoro/QCoroSignal>

namespace korvik::account {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.account.client")

// The client's own name of the verifier entry; the PKCE store maps it to its one key.
const QString kVerifierKey = QStringLiteral("supabase.auth.token-code-verifier");
// A session counts as ended this long before its end, so that no request goes out with a
// token that expires on the way.
constexpr qint64 kExpiryMarginSeconds = 10;
// Renewal starts this long before the end.
constexpr qint64 kRefreshAheadSeconds = 30;
// The wait after a background renewal that failed for a passing reason. A first attempt 30 seconds
// before the end that fails at once is followed by another about 20 seconds before it.
constexpr int kRefreshRetryMs = 10000;

// One renewal in flight: a second request for the same refresh token waits for it.
class RefreshFlight : public QObject
{
    Q_OBJECT

public:
    // The refresh token being spent; a later call joins this flight when its own token equals it.
    QString token;
    bool done = false;
    // Either this or the error is set before finish(), so a waiter checks the error first and may
    // then dereference the result.
    std::optional<AuthSession> result;
    std::exception_ptr error;

    void finish()
    {
        // Set before the signal goes out, so that code running from the signal already sees the
        // flight as done.
        done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

// A PKCE verifier (56 random bytes, base64url) and its S256 challenge.
std::pair<QString, QString> pkcePair()
{
    // 56 bytes give 75 base64url characters without padding, within the 43 to 128 that PKCE allows
    // for a verifier.
    QByteArray random(56, Qt::Uninitialized);
    // The system generator is the operating system's secure source; a seeded pseudo-random one
    // would make the verifier predictable.
    QRandomGenerator::system()->generate(random.begin(), random.end());
    const QByteArray verifier = random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The hash is taken over the encoded verifier text, not over the random bytes, because the
    // service hashes the text it is later given. Its 32 bytes become 43 characters.
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return {QString::fromLatin1(verifier), QString::fromLatin1(challenge)};
}

// Encodes the value before adding it, since QUrlQuery would leave delimiters in it as they are:
// "a&b" goes in as "a%26b" and stays one value instead of starting a second item.
QUrlQuery queryOf(const char *name, const QString &value)
{
    QUrlQuery query;
    query.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return query;
}

} // namespace

// What outlives the client: each running coroutine holds a shared pointer to it. Anything that
// needs the client object itself goes through the owner pointer and is skipped once that is null.
struct AuthClient::State
{
    // Must stay declared before the transport, which is built from the endpoint of this member
    // after the constructor argument has been moved into it.
    AuthClientOptions options;
    AuthTransport transport;
    std::shared_ptr<AuthSessionStore> sessions;
    std::shared_ptr<PkceVerifierStore> verifiers;
    QPointer<AuthClient> owner;
    // Can change at every co_await of an operation, so code that resumes has to test it again
    // before using it.
    std::optional<AuthSession> session;
    // The latest renewal in flight, null when there is none. A renewal with another token takes
    // this place while the earlier one runs on.
    std::shared_ptr<RefreshFlight> refreshing;

    State(AuthClientOptions options_, std::shared_ptr<AuthSessionStore> sessions_,
          std::shared_ptr<PkceVerifierStore> verifiers_)
        : options(std::move(options_)), transport(options.endpoint), sessions(std::move(sessions_)),
          verifiers(std::move(verifiers_))
    {
    }

    qint64 now() const { return options.nowSeconds ? options.nowSeconds() : QDateTime::currentSecsSinceEpoch(); }

    // The owner's refresh timer; the client may be gone while an operation finishes.
    void scheduleRefresh()
    {
        if (owner)
            owner->scheduleRefresh();
    }
    void retryRefreshLater()
    {
        if (owner)
            owner->retryRefreshLater();
    }
    void cancelRefresh()
    {
        if (owner)
            owner->cancelRefresh();
    }

    // Reads the user id when it emits, so the session has to be set or reset first; after
    // endHere() has cleared it the listeners get an empty id.
    void notify(AuthChangeEvent event)
    {
        if (owner)
            Q_EMIT owner->authStateChanged(event, session ? session->user().id : QString());
    }
};

namespace {

using State = AuthClient::State;

// Keeps `session` as the current one, persists it and tells the listeners. The session text
// holds the tokens: a failure to store it is logged by kind only.
QCoro::Task<> adopt(std::shared_ptr<State> state, AuthSession session, AuthChangeEvent event)
{
    // The session and its timer are set before the first suspension, so the new tokens are in use
    // while the store is still writing.
    state->session = session;
    state->scheduleRefresh();
    try {
        // A failure here does not reach the caller: the session stays current for this run and the
        // event still follows.
        co_await state->sessions->persistSession(session.toText());
    } catch (const Error &error) {
        qCWarning(lc) << "the session could not be stored:" << error.kind();
    } catch (...) {
        qCWarning(lc) << "the session could not be stored";
    }
    state->notify(event);
}

// Swallows every failure, so callers can await it in the middle of their own clean-up without
// losing the steps after it.
QCoro::Task<> removeVerifier(std::shared_ptr<State> state)
{
    try {
        co_await state->verifiers->removeItem(kVerifierKey);
    } catch (...) {
        qCWarning(lc) << "the PKCE verifier could not be removed";
    }
}

// Ends the current session on this computer only.
QCoro::Task<> endHere(std::shared_ptr<State> state)
{
    // Cleared before the store is awaited, so no other operation picks up the ended tokens and the
    // timer cannot start a renewal meanwhile.
    state->session.reset();
    state->cancelRefresh();
    try {
        co_await state->sessions->removePersistedSession();
    } catch (const Error &error) {
        qCWarning(lc) << "the stored session could not be removed:" << error.kind();
    } catch (...) {
        qCWarning(lc) << "the stored session could not be removed";
    }
    // A verifier still waiting for a confirmation or a password reset goes with the session.
    co_await removeVerifier(state);
    state->notify(AuthChangeEvent::signedOut);
}

// Ends a session at the service only. The sign-in that replaced it has succeeded whatever
// happens here, so a failure is only logged.
QCoro::Task<> signOutReplaced(std::shared_ptr<State> state, QString accessToken, QDeadlineTimer deadline)
{
    // Authorised by the old access token, passed in by value because the current session is
    // already the new one. The local scope limits the sign-out to the session of that token.
    try {
        co_await state->transport.send("POST", QStringLiteral("/logout"), queryOf("scope", QStringLiteral("local")),
                                       std::nullopt, accessToken, deadline);
    } catch (const AuthApiError &) {
        // Already ended (or its token expired): nothing is left to end.
    } catch (const Error &error) {
        qCInfo(lc) << "the replaced session could not be ended at the service:" << error.kind();
    } catch (...) {
        qCInfo(lc) << "the replaced session could not be ended at the service";
    }
}

QCoro::Task<AuthSession> signInSteps(std::shared_ptr<State> state, QString email, QString password,
                                     QDeadlineTimer deadline)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    Json body = {{"email", json::toUtf8(email)}, {"password", json::toUtf8(password)}};
    const Json answer =
        co_await state->transport.send("POST", QStringLiteral("/token"), query, std::move(body), QString(), deadline);
    AuthSession session = AuthSession::fromJson(answer, state->now());
    // A sign-in of the user already signed in (the password asked again) replaces that
    // session, whose stored text it overwrites: its tokens would stay valid at the service
    // with nobody to end them. Another user's session stays: it is that account's to restore.
    std::optional<QString> replaced;
    // Has to be read before adopt() overwrites the session. The tokens must differ, or the
    // sign-out below would end the session just obtained.
    if (state->session && state->session->user().id == session.user().id &&
        state->session->accessToken() != session.accessToken())
        replaced = state->session->accessToken();
    co_await adopt(state, session, AuthChangeEvent::signedIn);
    if (replaced)
        co_await signOutReplaced(state, *replaced, deadline);
    // Returns the session received here rather than the current one, which may have changed during
    // the awaits above.
    co_return session;
}

QCoro::Task<SignUpResult> signUpSteps(std::shared_ptr<State> state, QString email, QString password, Json data,
                                      QDeadlineTimer deadline)
{
    const std::pair<QString, QString> pkce = pkcePair();
    // Stored before the request, so that a confirmation cannot arrive without its verifier. If
    // storing fails, the exception leaves here and nothing is sent.
    co_await state->verifiers->setItem(kVerifierKey, pkce.first);
    Json body = {{"email", json::toUtf8(email)},
                 {"password", json::toUtf8(password)},
                 {"data", std::move(data)},
                 {"code_challenge", json::toUtf8(pkce.second)},
                 {"code_challenge_method", "s256"}};
    std::optional<Json> answer;
    // Carries the refusal out of the handler, because C++ does not allow co_await inside a catch
    // block and the clean-up has to be awaited. Other failures, such as a time-out, pass straight
    // through and keep the verifier: the service may have accepted the sign-up.
    std::exception_ptr refused;
    try {
        answer =
            co_await state->transport.send("POST", QStringLiteral("/signup"), {}, std::move(body), QString(), deadline);
    } catch (const AuthApiError &) {
        refused = std::current_exception();
    }
    if (refused) {
        // No confirmation will ever spend the verifier of a refused sign-up.
        co_await removeVerifier(state);
        std::rethrow_exception(refused);
    }
    SignUpResult result;
    // An access token in the answer means the user is signed in at once. Without one the answer is
    // read as the bare user, and the result has no session.
    if (answer->is_object() && answer->contains("access_token")) {
        AuthSession session = AuthSession::fromJson(*answer, state->now());
        result.user = session.user();
        result.session = session;
        // Signed in at once: the verifier is spent.
        co_await removeVerifier(state);
        co_await adopt(state, session, AuthChangeEvent::signedIn);
    } else {
        result.user = AuthUser::fromJson(*answer);
    }
    co_return result;
}

QCoro::Task<> resetSteps(std::shared_ptr<State> state, QString email, QString redirectTo, QDeadlineTimer deadline)
{
    const std::pair<QString, QString> pkce = pkcePair();
    // Uses the same key as a sign-up, so only the verifier of the latest request is kept.
    co_await state->verifiers->setItem(kVerifierKey, pkce.first);
    Json body = {{"email", json::toUtf8(email)},
                 {"code_challenge", json::toUtf8(pkce.second)},
                 {"code_challenge_method", "s256"}};
    co_await state->transport.send("POST", QStringLiteral("/recover"), queryOf("redirect_to", redirectTo),
                                   std::move(body), QString(), deadline);
}

[[noreturn]] void throwSessionMissing()
{
    // Has the type and status of a refusal by the service, so callers can treat a missing session
    // and a rejected token alike.
    throw AuthApiError(401, QString(), QStringLiteral("Auth session missing!"));
}

QCoro::Task<AuthUser> updateSteps(std::shared_ptr<State> state, QString password, QString current,
                                  QDeadlineTimer deadline)
{
    if (!state->session)
        throwSessionMissing();
    // Copied before the request, as the session may be replaced or reset while the answer is on
    // its way.
    const QString token = state->session->accessToken();
    Json body = {{"password", json::toUtf8(password)}, {"current_password", json::toUtf8(current)}};
    const Json answer =
        co_await state->transport.send("PUT", QStringLiteral("/user"), {}, std::move(body), token, deadline);
    const AuthUser user = AuthUser::fromJson(answer);
    // The user may have signed out or changed during the request; then the answer is returned but
    // not adopted. The session extended here is the one current now, so a renewal that finished
    // meanwhile is not undone.
    if (state->session && state->session->user().id == user.id)
        co_await adopt(state, state->session->withUser(answer), AuthChangeEvent::userUpdated);
    co_return user;
}

QCoro::Task<AuthSession> refreshSteps(std::shared_ptr<State> state, QString refreshToken, QDeadlineTimer deadline)
{
    // The local shared pointer keeps the flight alive while this call waits, even after the first
    // caller has dropped it from the state.
    if (auto running = state->refreshing; running && running->token == refreshToken) {
        // The signal is emitted once; waiting for it after the flight is done would never resume.
        if (!running->done)
            co_await qCoro(running.get(), &RefreshFlight::finished);
        if (running->error)
            std::rethrow_exception(running->error);
        co_return *running->result;
    }
    auto flight = std::make_shared<RefreshFlight>();
    flight->token = refreshToken;
    // Registered before the first co_await, so that a second call with this token finds it and
    // does not send the token again.
    state->refreshing = flight;
    bool refused = false;
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
        Json body = {{"refresh_token", json::toUtf8(refreshToken)}};
        const Json answer = co_await state->transport.send("POST", QStringLiteral("/token"), query, std::move(body),
                                                           QString(), deadline);
        AuthSession session = AuthSession::fromJson(answer, state->now());
        co_await adopt(state, session, AuthChangeEvent::tokenRefreshed);
        // Set after adopt(), so callers that joined get the session once it is current and its
        // storing has been attempted.
        flight->result = session;
    } catch (const AuthApiError &) {
        // Only a refusal by the service can end the session below. A lost connection or an
        // unreadable answer leaves it in place.
        refused = true;
        flight->error = std::current_exception();
    } catch (...) {
        flight->error = std::current_exception();
    }
    // A refused token ends only the session it belongs to: a stored session of another
    // user that fails to renew leaves the current one alone.
    if (refused && state->session && state->session->refreshToken() == refreshToken)
        co_await endHere(state);
    // A renewal with another token may have registered itself meanwhile; its entry must stay.
    if (state->refreshing == flight)
        state->refreshing.reset();
    // Comes after the session has been ended and the entry cleared, so waiting callers resume to a
    // settled state. It runs on failure too, or they would wait forever.
    flight->finish();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return *flight->result;
}

QCoro::Task<AuthSession> recoverSteps(std::shared_ptr<State> state, QString text, QDeadlineTimer deadline)
{
    AuthSession session = AuthSession::parse(text, state->now());
    // Ended sessions take one of two ways: renewal when it is enabled and there is a refresh
    // token, otherwise the session_expired error.
    if (session.isExpired(state->now(), kExpiryMarginSeconds)) {
        if (state->options.autoRefreshToken && !session.refreshToken().isEmpty())
            co_return co_await refreshSteps(state, session.refreshToken(), deadline);
        // The text may be that of the current session, as at start-up; then that session ends too.
        // A different current session is left alone.
        if (state->session && state->session->accessToken() == session.accessToken())
            co_await endHere(state);
        // Status 0 marks an error raised here without an answer from the service.
        throw AuthApiError(0, QStringLiteral("session_expired"), QStringLiteral("Session expired."));
    }
    // Only a change of user is stored and announced. At start-up initializeSteps() has already set
    // the session from the same text, so a still valid one takes the other branch: the timer is
    // armed, with no write and no event.
    const bool another = !state->session || state->session->user().id != session.user().id;
    if (another) {
        co_await adopt(state, session, AuthChangeEvent::tokenRefreshed);
    } else {
        state->session = session;
        state->scheduleRefresh();
    }
    co_return session;
}

QCoro::Task<> signOutSteps(std::shared_ptr<State> state, QDeadlineTimer deadline)
{
    // Taken first, because endHere() clears the session and the request to the service still needs
    // its token.
    const QString token = state->session ? state->session->accessToken() : QString();
    co_await endHere(state);
    if (token.isEmpty())
        co_return;
    // The session has already ended here, so an error thrown from this point means only that the
    // service was not told.
    try {
        co_await state->transport.send("POST", QStringLiteral("/logout"), queryOf("scope", QStringLiteral("local")),
                                       std::nullopt, token, deadline);
    } catch (const AuthApiError &error) {
        // The session is already gone at the service.
        if (error.status() != 401 && error.status() != 404)
            throw;
    }
}

QCoro::Task<AuthUser> fetchUserSteps(std::shared_ptr<State> state, QDeadlineTimer deadline)
{
    if (!state->session)
        throwSessionMissing();
    // The answer is only returned: neither the current session nor the stored one takes over the
    // user data.
    const Json answer = co_await state->transport.send("GET", QStringLiteral("/user"), {}, std::nullopt,
                                                       state->session->accessToken(), deadline);
    co_return AuthUser::fromJson(answer);
}

// Started by the client itself; nobody awaits it, so it reports its own failures.
QCoro::Task<> renewInBackground(std::shared_ptr<State> state, std::optional<QString> text)
{
    // Each background attempt gets a fresh limit of its own, as there is no caller to supply a
    // deadline.
    const QDeadlineTimer deadline(state->options.backgroundLimit);
    try {
        // With a text this is the recovery at start-up. Without one it is the timer, which renews
        // whatever session is current by now and does nothing when there is none.
        if (text)
            co_await recoverSteps(state, *text, deadline);
        else if (state->session && !state->session->refreshToken().isEmpty())
            co_await refreshSteps(state, state->session->refreshToken(), deadline);
    } catch (const AuthRetryableFetchError &) {
        qCInfo(lc) << "the session could not be renewed now; trying again later";
        // The retry arrives through the timer without a text, so it needs a current session to
        // renew.
        if (state->session)
            state->retryRefreshLater();
    } catch (const Error &error) {
        // Not tried again: when the service refused the token, refreshSteps() has already ended
        // the session.
        qCWarning(lc) << "the session could not be renewed:" << error.kind();
    } catch (...) {
        qCWarning(lc) << "the session could not be renewed";
    }
}

QCoro::Task<> initializeSteps(std::shared_ptr<State> state)
{
    co_await state->sessions->initialize();
    if (!co_await state->sessions->hasAccessToken())
        co_return;
    const std::optional<QString> text = co_await state->sessions->accessToken();
    if (!text)
        co_return;
    try {
        // Set before the recovery, so currentSession() has a value as soon as initialize()
        // finishes, even if that session has ended and is still to be renewed. No event is emitted
        // for it.
        state->session = AuthSession::parse(*text, state->now());
    } catch (const Error &error) {
        qCWarning(lc) << "the stored session cannot be read:" << error.kind();
        co_return;
    }
    // Not awaited, so start-up does not wait for the network. Dropping the returned task does not
    // stop the coroutine, which holds its own share of the state.
    renewInBackground(state, *text);
}

} // namespace

AuthClient::AuthClient(AuthClientOptions options, std::shared_ptr<AuthSessionStore> sessions,
                       std::shared_ptr<PkceVerifierStore> verifiers, QObject *parent)
    : QObject(parent), m(std::make_shared<State>(std::move(options), std::move(sessions), std::move(verifiers))),
      m_refreshTimer(new QTimer(this))
{
    // Set here and not by the State constructor; until then the timer and event helpers do
    // nothing.
    m->owner = this;
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &AuthClient::refreshDue);
}

AuthClient::~AuthClient()
{
    // QPointer would clear itself only in the QObject destructor, when the AuthClient part is
    // already gone. Clearing it first keeps running operations from calling into a half-destroyed
    // client.
    m->owner.clear();
}

QCoro::Task<> AuthClient::initialize()
{
    return initializeSteps(m);
}

// The reference follows the state: its content changes when a session is adopted or ended, so copy
// it before a co_await.
const std::optional<AuthSession> &AuthClient::currentSession() const
{
    return m->session;
}

QString AuthClient::currentUserId() const
{
    return m->session ? m->session->user().id : QString();
}

AuthSession AuthClient::readSession(const QString &text) const
{
    return AuthSession::parse(text, m->now());
}

bool AuthClient::hasEnded(const AuthSession &session) const
{
    return session.isExpired(m->now(), kExpiryMarginSeconds);
}

QCoro::Task<AuthSession> AuthClient::signInWithPassword(QString email, QString password, QDeadlineTimer deadline)
{
    return signInSteps(m, std::move(email), std::move(password), deadline);
}

QCoro::Task<SignUpResult> AuthClient::signUp(QString email, QString password, Json data, QDeadlineTimer deadline)
{
    return signUpSteps(m, std::move(email), std::move(password), std::move(data), deadline);
}

QCoro::Task<> AuthClient::resetPasswordForEmail(QString email, QString redirectTo, QDeadlineTimer deadline)
{
    return resetSteps(m, std::move(email), std::move(redirectTo), deadline);
}

QCoro::Task<AuthUser> AuthClient::updatePassword(QString password, QString currentPassword, QDeadlineTimer deadline)
{
    return updateSteps(m, std::move(password), std::move(currentPassword), deadline);
}

QCoro::Task<AuthSession> AuthClient::refreshSession(QString refreshToken, QDeadlineTimer deadline)
{
    return refreshSteps(m, std::move(refreshToken), deadline);
}

QCoro::Task<AuthSession> AuthClient::recoverSession(QString sessionText, QDeadlineTimer deadline)
{
    return recoverSteps(m, std::move(sessionText), deadline);
}

// Takes the session as it is, without an expiry check; storing, timer and signedIn event are those
// of a password sign-in.
QCoro::Task<> AuthClient::setSession(AuthSession session)
{
    return adopt(m, std::move(session), AuthChangeEvent::signedIn);
}

QCoro::Task<> AuthClient::signOut(QDeadlineTimer deadline)
{
    return signOutSteps(m, deadline);
}

QCoro::Task<AuthUser> AuthClient::fetchUser(QDeadlineTimer deadline)
{
    return fetchUserSteps(m, deadline);
}

// Called after each change of the session. Restarting the single timer replaces the earlier
// appointment, and a session without an end or a refresh token leaves it stopped.
void AuthClient::scheduleRefresh()
{
    const auto &session = m->session;
    if (!m->options.autoRefreshToken || !session || !session->expiresAt() || session->refreshToken().isEmpty()) {
        m_refreshTimer->stop();
        return;
    }
    // With an end at 4600 and the clock at 1000 this gives 3570 seconds.
    const qint64 seconds = *session->expiresAt() - kRefreshAheadSeconds - m->now();
    // With 20 seconds left the difference is -10, which becomes the minimum of one second instead
    // of a negative interval. The upper bound is the largest interval an int can hold, about 24.8
    // days; a later end is simply renewed early.
    const qint64 ms = std::clamp<qint64>(seconds * 1000, 1000, std::numeric_limits<int>::max());
    m_refreshTimer->start(int(ms));
}

void AuthClient::retryRefreshLater()
{
    // Shares the timer with scheduleRefresh(), so a session adopted before the retry is due
    // replaces it with its own time.
    m_refreshTimer->start(kRefreshRetryMs);
}

void AuthClient::cancelRefresh()
{
    m_refreshTimer->stop();
}

void AuthClient::refreshDue()
{
    renewInBackground(m, std::nullopt);
}

} // namespace korvik::account

#include "auth_client.moc"
