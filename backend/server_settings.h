#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace korvik::backend {

// The server's settings, all from its command line (see backend/README.md).
// Each request thread serves one connection at a time and costs little while it waits: many
// per processor, so that slow and idle clients rarely make a new one wait for a thread.
std::size_t defaultThreads();

struct ServerSettings
{
    std::string host = "127.0.0.1";
    int port = 54321;     // 0: any free port, printed at start
    std::string database; // libpq connection string
    std::filesystem::path stateDir;
    std::vector<std::filesystem::path> schemaDirs; // empty: the "schema" folder beside the program
    std::string publishableKey;
    std::string publicUrl; // the tokens' issuer; empty: https://host:port
    bool autoconfirm = false;
    std::int64_t jwtExpirySeconds = 3600;
    std::int64_t sessionTimeboxSeconds = 0; // 0: sessions never end by themselves
    std::size_t threads = defaultThreads(); // request threads, each serving one connection at a time
    std::size_t databaseConnections = 0;    // 0: as many as threads, at most 32
    // Slow and idle clients (see ConnectionGuard).
    std::int64_t requestDeadlineSeconds = 5;
    std::int64_t keepAliveIdleSeconds = 2;
    std::size_t requestsPerConnection = 100;
    std::size_t connectionsPerAddress = 32; // 0: no cap
    // Reverse proxies in front: their connections are not capped, and the client address of
    // their requests is the last one of X-Forwarded-For.
    std::set<std::string> trustedProxies;
    // Attempts per client address and per e-mail address within the window: failed password
    // sign-ins, sign-ups, password-reset requests. Each block after the limit is reached lasts
    // twice as long as the one before.
    std::int64_t signInLimit = 10;
    std::int64_t signUpLimit = 10;
    std::int64_t recoverLimit = 5;
    std::int64_t limitWindowSeconds = 900;
    std::filesystem::path tlsCertificate; // empty: made in the state folder at first start
    std::filesystem::path tlsKey;
    bool testControls = false;
};

// Throws std::invalid_argument with the reason; "--help" throws with the usage text.
ServerSettings parseServerSettings(int argc, char **argv);
std::string serverUsage();

bool isLoopbackHost(const std::string &host);

} // namespace korvik::backend
