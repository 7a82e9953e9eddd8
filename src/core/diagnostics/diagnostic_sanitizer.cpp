/*
 * Rebuilds log entries and technical data from JSON by copying recognised values into fresh
 * structures, so text that matches no list or pattern has no way through. log() and technical()
 * take whole objects and hand each field to textOnList(), route(), timestamp() or a pattern of its
 * own. A field that fails is left absent, except that log() gives up the whole entry when its
 * event or time fails. The lists are built once, on first use, and the route and code location
 * patterns are compiled from them, so adding a name to a list widens the pattern too. Nothing else
 * is kept between calls, which may come in any order.
 */
#include "core/diagnostics/diagnostic_sanitizer.h"

#include "core/diagnostics/diagnostic_time.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace korvik::diagnostics {

namespace {

// Lengths are QString sizes, counted in UTF-16 units, and a text of exactly the limit still
// passes.
constexpr qsizetype maxRouteLength = 100;
constexpr qsizetype maxTimeLength = 40;
constexpr qsizetype maxVersionLength = 40;
constexpr qsizetype maxWindowsVersionLength = 200;
// Counts accepted locations, not the items looked at.
constexpr qsizetype maxCodeLocations = 8;

// The comparison is exact and case-sensitive: "Offline" or " offline" is not "offline". A missing
// key arrives as an undefined value, which is no string and so comes back absent.
std::optional<QString> textOnList(const QJsonValue &value, const QStringList &list)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (!list.contains(text))
        return std::nullopt;
    return text;
}

// Names are escaped because some hold pattern characters, as the "::" and "<" in
// "std::optional<QVariant>". The result has bare "|" signs, which bind weaker than anything else
// in a pattern, so the caller must put it inside a group.
QString alternation(const QStringList &names)
{
    QStringList escaped;
    for (const QString &name : names)
        escaped.append(QRegularExpression::escape(name));
    return escaped.join(QLatin1Char('|'));
}

// Every pattern ends in \z, not $: PCRE's $ also matches before a final line break, which
// would let "1.1.0\n" through. [0-9], not \d, where Unicode properties are on.
const QRegularExpression &routeIdentifierPattern()
{
    // "invoices/12:PageRoute<bool>" matches and captures "invoices"; "invoices/12:PageRoute"
    // matches as well, the result type being optional. The first group takes any word, so the
    // caller must still look it up in sections().
    static const QRegularExpression pattern(
        QStringLiteral("^(\\w+)/[0-9]+:(?:%1)(?:<(?:%2)>)?\\z")
            .arg(alternation(DiagnosticSanitizer::routeKinds()), alternation(DiagnosticSanitizer::routeResultTypes())),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

const QStringList &DiagnosticSanitizer::events()
{
    // log() drops an entry whose event is not here, whatever else it holds. A new event name
    // passed to NavigationDiagnostics::event() therefore has to be added here to survive
    // sanitizing.
    static const QStringList list{
        QStringLiteral("app.start"),
        QStringLiteral("ui.exception"),
        QStringLiteral("async.exception"),
        QStringLiteral("lifecycle"),
        QStringLiteral("memory.pressure"),
        QStringLiteral("shell.mount"),
        QStringLiteral("shell.dispose"),
        QStringLiteral("navigation.request"),
        QStringLiteral("navigation.push"),
        QStringLiteral("navigation.pop"),
        QStringLiteral("navigation.remove"),
        QStringLiteral("navigation.replace"),
        QStringLiteral("workspace.owner_check"),
        QStringLiteral("auth.logout_request"),
        QStringLiteral("access.transition"),
        QStringLiteral("auth.event"),
        QStringLiteral("draft.recovered"),
        QStringLiteral("draft.storage_error"),
        QStringLiteral("draft.checkpoint"),
        QStringLiteral("draft.discard"),
        QStringLiteral("editor.load_error"),
        QStringLiteral("draft.cleanup_error"),
    };
    return list;
}

const QStringList &DiagnosticSanitizer::sections()
{
    // Used in three ways: as the value of "section" and "module", as a complete route, and as the
    // part of a route identifier before the slash.
    static const QStringList list{
        QStringLiteral("startup"), QStringLiteral("root"),  QStringLiteral("dashboard"), QStringLiteral("invoices"),
        QStringLiteral("clients"), QStringLiteral("taxes"), QStringLiteral("reports"),   QStringLiteral("sef"),
        QStringLiteral("catalog"), QStringLiteral("more"),  QStringLiteral("account"),
    };
    return list;
}

const QStringList &DiagnosticSanitizer::stateNames()
{
    // route() accepts these too, because a lifecycle event carries its new state in "to", which
    // log() reads as a route.
    static const QStringList list{
        QStringLiteral("online"),       QStringLiteral("offline"), QStringLiteral("checking"),
        QStringLiteral("authRequired"), QStringLiteral("resumed"), QStringLiteral("inactive"),
        QStringLiteral("hidden"),       QStringLiteral("paused"),  QStringLiteral("detached"),
    };
    return list;
}

const QStringList &DiagnosticSanitizer::reasons()
{
    static const QStringList list{
        QStringLiteral("preserve_navigation"),  QStringLiteral("navigator_observer"),
        QStringLiteral("AppShell.mount"),       QStringLiteral("AppShell._select.user"),
        QStringLiteral("AppShell.dispose"),     QStringLiteral("AppShell.user"),
        QStringLiteral("AccountAccess._set"),   QStringLiteral("matching"),
        QStringLiteral("not_matching"),         QStringLiteral("same_account_refresh"),
        QStringLiteral("signed_out"),           QStringLiteral("account_changed"),
        QStringLiteral("user_resume"),          QStringLiteral("local_sidecar"),
        QStringLiteral("explicit_user_choice"),
    };
    return list;
}

// The kind() names of our exception hierarchy (core/errors/errors.h and the areas' own
// subclasses) for the nineteen failure kinds; "Error" is the generic base.
const QStringList &DiagnosticSanitizer::failureKinds()
{
    // An entry with an error type not listed here is kept, but without the type. That happens to
    // "unknown" and to names such as "std::runtime_error", which
    // NavigationDiagnostics::errorTypeOf() gives for foreign exceptions.
    static const QStringList list{
        QStringLiteral("StateError"),
        QStringLiteral("ArgumentError"),
        QStringLiteral("FormatError"),
        QStringLiteral("TypeError"),
        QStringLiteral("RangeError"),
        QStringLiteral("ToolkitError"),
        QStringLiteral("PlatformError"),
        // The credential store is this platform's keychain call.
        QStringLiteral("CredentialStoreError"),
        QStringLiteral("MissingPluginError"),
        QStringLiteral("SocketError"),
        QStringLiteral("TimeoutError"),
        QStringLiteral("HttpClientError"),
        QStringLiteral("FileSystemError"),
        QStringLiteral("SqliteError"),
        QStringLiteral("AuthError"),
        QStringLiteral("AuthApiError"),
        QStringLiteral("BackendQueryError"),
        QStringLiteral("Error"),
        QStringLiteral("SefReadException"),
        QStringLiteral("SefConnectionException"),
    };
    return list;
}

// Full-page, dialog, popup and raw dialog routes, as DiagnosticRoutes names them.
const QStringList &DiagnosticSanitizer::routeKinds()
{
    static const QStringList list{
        QStringLiteral("PageRoute"),
        QStringLiteral("DialogRoute"),
        QStringLiteral("PopupRoute"),
        QStringLiteral("RawDialogRoute"),
    };
    return list;
}

// none, any, boolean, text, integer, optional object.
const QStringList &DiagnosticSanitizer::routeResultTypes()
{
    // The last name brings its own angle brackets, so a route with it ends in two:
    // "clients/3:DialogRoute<std::optional<QVariant>>".
    static const QStringList list{
        QStringLiteral("void"),    QStringLiteral("QVariant"), QStringLiteral("bool"),
        QStringLiteral("QString"), QStringLiteral("int"),      QStringLiteral("std::optional<QVariant>"),
    };
    return list;
}

const QStringList &DiagnosticSanitizer::codeLocationAreas()
{
    // Each area ends in a slash, so that "app/" covers src/app/ but not a folder whose name merely
    // begins with "app".
    static const QStringList list{
        QStringLiteral("app/"),
        QStringLiteral("core/diagnostics/"),
        QStringLiteral("features/account/"),
        QStringLiteral("features/invoices/presentation/"),
    };
    return list;
}

const QStringList &DiagnosticSanitizer::codeLocationStems()
{
    // File names without their extension, matched whole: "app_shell" accepts app_shell.cpp but
    // neither app_shell_bar.cpp nor my_app_shell.cpp.
    static const QStringList list{
        QStringLiteral("app_shell"),
        QStringLiteral("korvik_app"),
        QStringLiteral("navigation_diagnostics"),
        QStringLiteral("account_access"),
        QStringLiteral("account_gate"),
        QStringLiteral("invoice_editor_page"),
        QStringLiteral("invoice_action_controller"),
    };
    return list;
}

// In "src/app/shell/app_shell.cpp:42:9" the area is "app/", "shell/" is a subfolder and
// "app_shell" the stem. Subfolder names take only lower-case letters, digits and underscores, so
// ".." cannot climb out of an area. A header's location is refused, as only ".cpp" matches.
bool DiagnosticSanitizer::isAllowedCodeLocation(const QString &location)
{
    // Our sources sit one or more folders below the listed areas (src/app/shell/app_shell.cpp,
    // src/features/account/application/account_access.cpp), so subfolders are allowed.
    static const QRegularExpression pattern(QStringLiteral("^src/(?:") + alternation(codeLocationAreas()) +
                                            QStringLiteral(")(?:[a-z0-9_]+/)*(?:") + alternation(codeLocationStems()) +
                                            QStringLiteral(")\\.cpp:[0-9]{1,6}:[0-9]{1,6}\\z"));
    return pattern.match(location).hasMatch();
}

std::optional<QString> DiagnosticSanitizer::route(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // Complete names are returned before the length check and the pattern, which apply only to
    // identifiers.
    if (sections().contains(text) || stateNames().contains(text) || text == QLatin1String("none"))
        return text;
    if (text.size() > maxRouteLength)
        return std::nullopt;
    // The pattern settles the shape and the lookup settles the section: "other/1:PageRoute"
    // matches but is refused, because "other" is not a section.
    const QRegularExpressionMatch match = routeIdentifierPattern().match(text);
    if (!match.hasMatch() || !sections().contains(match.captured(1)))
        return std::nullopt;
    return text;
}

// The text is parsed and written anew, so the result never carries the input's own spelling:
// "2025-03-01 09:15+01:00" becomes "2025-03-01T08:15:00.000000Z". Its own output passes again
// unchanged.
std::optional<QString> DiagnosticSanitizer::timestamp(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > maxTimeLength)
        return std::nullopt;
    const auto parsed = parseDiagnosticTime(text);
    if (!parsed)
        return std::nullopt;
    return formatDiagnosticTime(*parsed);
}

// Used both for failures just recorded and for "last_error" in technical data. Event and time are
// required; a bad value in another field costs only that field.
std::optional<DiagnosticEntry> DiagnosticSanitizer::log(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto event = textOnList(object.value(QLatin1String("event")), events());
    if (!event)
        return std::nullopt;
    const auto time = timestamp(object.value(QLatin1String("time")));
    if (!time)
        return std::nullopt;

    DiagnosticEntry entry;
    entry.time = *time;
    entry.event = *event;
    entry.section = textOnList(object.value(QLatin1String("section")), sections());
    entry.route = route(object.value(QLatin1String("route")));
    entry.from = route(object.value(QLatin1String("from")));
    entry.to = route(object.value(QLatin1String("to")));
    entry.reason = textOnList(object.value(QLatin1String("reason")), reasons());
    entry.errorType = textOnList(object.value(QLatin1String("errorType")), failureKinds());
    // Anything but an array leaves the list empty and the entry still counts.
    const QJsonValue locations = object.value(QLatin1String("codeLocations"));
    if (locations.isArray()) {
        for (const QJsonValue &item : locations.toArray()) {
            // Refused items use up no place: of ten items whose first two are refused, the other
            // eight are all kept.
            if (item.isString() && isAllowedCodeLocation(item.toString()))
                entry.codeLocations.append(item.toString());
            // At most one location is added per pass, so testing for equality is enough to stop at
            // the limit.
            if (entry.codeLocations.size() == maxCodeLocations)
                break;
        }
    }
    return entry;
}

std::optional<QString> DiagnosticSanitizer::windowsVersion(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > maxWindowsVersionLength)
        return std::nullopt;
    // Unanchored on purpose, as only the two captured numbers are returned: "Windows 11 Pro
    // (Version 23H2, Build 22631)" becomes "Windows 11 (Build 22631)". The dot also crosses line
    // breaks, so the build may stand on a later line.
    static const QRegularExpression withBuild(QStringLiteral("Windows (\\d+(?:\\.\\d+)*).*?Build (\\d+)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = withBuild.match(text);
    if (match.hasMatch())
        return QStringLiteral("Windows %1 (Build %2)").arg(match.captured(1), match.captured(2));
    // Anchored at both ends, because here the text itself is returned. "Windows 10.0" passes,
    // while "Windows 11 Pro" without a build is absent.
    static const QRegularExpression plain(QStringLiteral("^Windows \\d+(?:\\.\\d+)*\\z"));
    if (plain.match(text).hasMatch())
        return text;
    return std::nullopt;
}

// Each field is judged by itself, so a refused value leaves its own field absent and the others
// untouched.
TechnicalData DiagnosticSanitizer::technical(const QJsonObject &raw)
{
    // Three numbers are required, then an optional suffix: "1.4.0" and "1.4.0-beta.2" pass, "1.4"
    // does not.
    static const QRegularExpression versionPattern(QStringLiteral("^\\d+\\.\\d+\\.\\d+(?:[-.][A-Za-z0-9.-]+)?\\z"));
    static const QRegularExpression buildPattern(QStringLiteral("^\\d{1,20}\\z"));
    static const QStringList platforms{QStringLiteral("Windows"), QStringLiteral("Linux"), QStringLiteral("macOS"),
                                       QStringLiteral("Android"), QStringLiteral("iOS")};
    static const QStringList sefEnvironments{QStringLiteral("SEF"), QStringLiteral("DEMO SEF"),
                                             QStringLiteral("nije podešeno")};

    // The length is tested before the pattern, so an overlong text is never matched. The lambda
    // holds raw by reference and must not outlive this call.
    const auto matching = [&raw](const char *key, const QRegularExpression &pattern,
                                 qsizetype maxLength) -> std::optional<QString> {
        const QJsonValue value = raw.value(QLatin1String(key));
        if (!value.isString() || value.toString().size() > maxLength || !pattern.match(value.toString()).hasMatch())
            return std::nullopt;
        return value.toString();
    };

    TechnicalData data;
    data.version = matching("version", versionPattern, maxVersionLength);
    data.build = matching("build", buildPattern, 20);
    data.platform = textOnList(raw.value(QLatin1String("platform")), platforms);
    data.windowsVersion = windowsVersion(raw.value(QLatin1String("windows_version")));
    data.reportedAt = timestamp(raw.value(QLatin1String("reported_at")));
    data.module = textOnList(raw.value(QLatin1String("module")), sections());
    data.screen = route(raw.value(QLatin1String("screen")));
    data.sefEnvironment = textOnList(raw.value(QLatin1String("sef_environment")), sefEnvironments);
    data.accessState = textOnList(raw.value(QLatin1String("access_state")), stateNames());
    // The nested entry goes through the same filter as a log line. It is kept only if its error
    // type survived, so an entry without a listed type is not passed on as the last error.
    const auto lastError = log(raw.value(QLatin1String("last_error")));
    if (lastError && lastError->errorType)
        data.lastError = lastError;
    return data;
}

} // namespace korvik::diagnostics
