#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace korvik::backend {

// One JSON line per answered request: time, method, path, query, status and the JSON body.
// Headers are never written (they carry the API key and bearer tokens), nor are answers
// (they carry sessions); in bodies and queries the value of every key that names a password,
// token, secret, nonce or PKCE verifier is replaced by "[redacted]", at any depth.
// Kept in a file and, for the test controls, the last entries in memory.
class RequestLog
{
public:
    explicit RequestLog(const std::filesystem::path &file);

    void record(nlohmann::ordered_json entry);
    nlohmann::ordered_json recent() const;

    static bool isSecretKey(std::string_view key);
    static nlohmann::ordered_json redacted(const nlohmann::ordered_json &value);
    // A request body as it may be logged: the redacted JSON, or only its size when the body is
    // not JSON (it could be anything).
    static nlohmann::ordered_json loggableBody(std::string_view body);

private:
    mutable std::mutex m_mutex;
    std::ofstream m_file;
    std::deque<nlohmann::ordered_json> m_recent;
};

} // namespace korvik::backend
