/*
 * Turns the command line into a ServerSettings, or throws std::invalid_argument with a text fit to
 * show the user. parseServerSettings() walks the arguments once, checking numbers against their
 * ranges through number() as it goes. Rules that involve several options are checked after the
 * loop, so the order of options does not matter. No file is opened and no host name is resolved
 * here.
 */
#include "backend/server_settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <thread>

namespace korvik::backend {

namespace {

// Both bounds are included, and the option's name serves only the error text. The ranges given by
// the callers also make the later casts to int and size_t lossless.
std::int64_t number(const std::string &option, const std::string &text, std::int64_t min, std::int64_t max)
{
    std::int64_t value = 0;
    // from_chars accepts neither leading blanks nor a plus sign, and reports overflow as an error.
    // It stops at the first character that is no digit, so "80x" yields 80 and is refused only
    // because the end was not reached. "-1" parses, and then fails on the minimum wherever that is
    // 0 or more.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max));
    return value;
}

} // namespace

std::string serverUsage()
{
    // Shown for --help and appended to some errors. The defaults in brackets are plain text, so a
    // changed default or a changed clamp in defaultThreads() has to be repeated here.
    return "usage: korvik_backend --database CONNINFO --state-dir DIR --publishable-key KEY [options]\n"
           "  --host HOST               address to listen on (127.0.0.1)\n"
           "  --port PORT               HTTPS port, 0 for any free one (54321)\n"
           "  --schema DIR              folder of schema files; repeat for more (the program's schema/)\n"
           "  --public-url URL          issuer of the access tokens (https://HOST:PORT)\n"
           "  --autoconfirm             sign-ups are confirmed at once and answered with a session\n"
           "  --jwt-expiry SECONDS      access-token lifetime (3600)\n"
           "  --session-timebox SECONDS sessions end this long after sign-in (0: never)\n"
           "  --threads N               request threads (32 per processor, 256 to 1024)\n"
           "  --database-connections N  database connections (the threads, at most 32)\n"
           "  --request-deadline SECONDS  handshake, headers and body of a request (5)\n"
           "  --keep-alive-idle SECONDS idle time of a kept-alive connection (2)\n"
           "  --requests-per-connection N  requests over one connection (100)\n"
           "  --connections-per-address N  open connections of one client address (32; 0: no cap)\n"
           "  --trusted-proxy ADDRESS   a reverse proxy in front; repeat for more\n"
           "  --sign-in-limit N         failed password sign-ins per address and e-mail (10)\n"
           "  --sign-up-limit N         sign-ups per address and e-mail (10)\n"
           "  --recover-limit N         password-reset requests per address and e-mail (5)\n"
           "  --limit-window SECONDS    the window of those limits and the first block (900)\n"
           "  --tls-cert FILE --tls-key FILE  certificate and key (made in the state folder)\n"
           "  --test                    test controls under /test/v1 (loopback hosts only)\n";
}

std::size_t defaultThreads()
{
    // 4 processors give 128, raised to 256; 16 give 512; 64 give 2048, cut to 1024.
    // hardware_concurrency() may return 0 when the number is unknown, which also ends at 256.
    return std::clamp<std::size_t>(32 * std::size_t(std::thread::hardware_concurrency()), 256, 1024);
}

bool isLoopbackHost(const std::string &host)
{
    // Names are compared as written and not looked up, so another name for this machine counts as
    // not loopback, and so does a longer spelling of the IPv6 address.
    if (host == "localhost" || host == "::1")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

ServerSettings parseServerSettings(int argc, char **argv)
{
    ServerSettings s;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read a value as an
        // option. It must be called at most once per option. Whatever comes next is the value,
        // even if it begins with two dashes.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(option + " needs a value");
            return argv[++i];
        };
        // Help leaves by the same exception as a mistake, so the caller gets the usage as the
        // error's text and later arguments are not looked at. A repeated option replaces its
        // earlier value, except --schema and --trusted-proxy, which collect theirs.
        if (option == "--help")
            throw std::invalid_argument(serverUsage());
        else if (option == "--host")
            s.host = value();
        else if (option == "--port")
            s.port = int(number(option, value(), 0, 65535));
        else if (option == "--database")
            s.database = value();
        else if (option == "--state-dir")
            s.stateDir = value();
        else if (option == "--schema")
            s.schemaDirs.emplace_back(value());
        else if (option == "--publishable-key")
            s.publishableKey = value();
        else if (option == "--public-url")
            s.publicUrl = value();
        else if (option == "--autoconfirm")
            s.autoconfirm = true;
        else if (option == "--jwt-expiry")
            s.jwtExpirySeconds = number(option, value(), 1, 7 * 24 * 3600);
        else if (option == "--session-timebox")
            s.sessionTimeboxSeconds = number(option, value(), 0, 365LL * 24 * 3600);
        else if (option == "--threads")
            s.threads = std::size_t(number(option, value(), 1, 1024));
        else if (option == "--database-connections")
            s.databaseConnections = std::size_t(number(option, value(), 1, 1024));
        else if (option == "--request-deadline")
            s.requestDeadlineSeconds = number(option, value(), 1, 300);
        else if (option == "--keep-alive-idle")
            s.keepAliveIdleSeconds = number(option, value(), 1, 300);
        else if (option == "--requests-per-connection")
            s.requestsPerConnection = std::size_t(number(option, value(), 1, 100000));
        else if (option == "--connections-per-address")
            s.connectionsPerAddress = std::size_t(number(option, value(), 0, 100000));
        else if (option == "--trusted-proxy")
            s.trustedProxies.insert(value());
        else if (option == "--sign-in-limit")
            s.signInLimit = number(option, value(), 1, 1000000);
        else if (option == "--sign-up-limit")
            s.signUpLimit = number(option, value(), 1, 1000000);
        else if (option == "--recover-limit")
            s.recoverLimit = number(option, value(), 1, 1000000);
        else if (option == "--limit-window")
            s.limitWindowSeconds = number(option, value(), 1, 7 * 24 * 3600);
        else if (option == "--tls-cert")
            s.tlsCertificate = value();
        else if (option == "--tls-key")
            s.tlsKey = value();
        else if (option == "--test")
            s.testControls = true;
        else
            throw std::invalid_argument("unknown option " + option + "\n" + serverUsage());
    }
    // An option given with an empty argument counts as missing too.
    if (s.database.empty() || s.stateDir.empty() || s.publishableKey.empty())
        throw std::invalid_argument("--database, --state-dir and --publishable-key are required\n" + serverUsage());
    // The option itself accepts no 0, so 0 can only mean that it was not given. It is worked out
    // after the loop because it depends on the final thread count: 8 threads get 8 connections,
    // 256 get 32.
    if (s.databaseConnections == 0)
        s.databaseConnections = std::min<std::size_t>(s.threads, 32);
    // The two differ only when exactly one was given; both or neither pass.
    if (s.tlsCertificate.empty() != s.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    // The test controls create users and script failures: never where anyone else can reach them.
    if (s.testControls && !isLoopbackHost(s.host))
        throw std::invalid_argument("--test is allowed only on a loopback host");
    return s;
}

} // namespace korvik::backend
