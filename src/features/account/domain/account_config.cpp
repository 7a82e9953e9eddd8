/*
 * Decides whether a backend configuration may be used and derives the identifiers that tie local
 * data to that backend. Validation goes from environment to URL to key and throws at the first
 * failure. Both identifiers come from one SHA-256 of the project URL's text, shortened for the key
 * namespace and whole for the workspace authority.
 */
#include "features/account/domain/account_config.h"

#include "core/errors/errors.h"
#include "core/json/json.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QUrl>

namespace korvik::account {

namespace {

// The hosted backend marks its publishable keys with this prefix; anything else must be a
// token of the anonymous role.
constexpr QLatin1StringView kPublishableKeyPrefix("sb_publishable_");

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isAnonymousToken(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    QByteArray payload = parts.at(1).toLatin1();
    // Unpadded Base64 never has a length of 4n+1, so such a text is refused. Otherwise the padding
    // is restored: 22 characters get two "=", 23 get one.
    if (payload.isEmpty() || payload.size() % 4 == 1)
        return false;
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort option, invalid characters would be skipped and a damaged payload could
    // still decode to something.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return false;
    try {
        const Json claims = json::parse(text);
        if (!claims.is_object())
            return false;
        const auto role = claims.find("role");
        return role != claims.end() && role->is_string() && role->get<std::string>() == "anon";
    } catch (const Error &) {
        // A payload that does not parse just means the key is not an anonymous token, so
        // validate() reports its own reason.
        return false;
    }
}

} // namespace

AccountConfig::AccountConfig(QString environment, QString projectUrl, QString publishableKey)
    : m_environment(std::move(environment)), m_projectUrl(std::move(projectUrl)),
      m_publishableKey(std::move(publishableKey))
{
}

void AccountConfig::validate() const
{
    if (m_environment != QLatin1StringView("development") && m_environment != QLatin1StringView("production"))
        throw StateError(QStringLiteral("Nepoznato okruženje."));

    // Strict mode keeps QUrl from repairing a malformed text. A query or fragment is refused
    // because the URL serves as a base to which request paths are added.
    const QUrl url(m_projectUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1StringView("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw StateError(QStringLiteral("Podesite HTTPS SUPABASE_URL."));

    if (!m_publishableKey.startsWith(kPublishableKeyPrefix) && !isAnonymousToken(m_publishableKey))
        throw StateError(QStringLiteral("Dozvoljen je samo publishable/anon ključ, nikada service-role/secret."));
}

QString AccountConfig::keyNamespace() const
{
    // The text is hashed as given, so the same URL with and without a trailing slash has two
    // separate key spaces.
    return QStringLiteral("trevapp.account.") + m_environment + QLatin1Char('.') + sha256Hex(m_projectUrl).left(16);
}

QString workspaceAuthority(const AccountConfig &config)
{
    return sha256Hex(config.projectUrl());
}

} // namespace korvik::account
