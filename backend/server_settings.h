#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvik::backend {

// The server's settings, all from its command line (see backend/README.md).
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
    std::size_t threads = 32;
    std::filesystem::path tlsCertificate; // empty: made in the state folder at first start
    std::filesystem::path tlsKey;
    bool testControls = false;
};

// Throws std::invalid_argument with the reason; "--help" throws with the usage text.
ServerSettings parseServerSettings(int argc, char **argv);
std::string serverUsage();

bool isLoopbackHost(const std::string &host);

} // namespace korvik::backend
