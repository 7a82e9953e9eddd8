#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace korvik::backend {

// One JSON line per answered request: time, method, path, query, status and the JSON body.
// Headers are never written (they carry the API key and bearer tokens), nor are answers
// (they carry sessions); in bodies and queries the value of every key that names a password,
// token, secret, nonce or PKCE verifier is replaced by "[redacted]", at any depth, and so is
// every e-mail address: the line names its user by id ("user_id") when the request or its
// answer shows who it is. Bodies are read through the limited parse (json_nesting.h), so
// the redaction never walks deeper than that.
// Kept in a file and, for the test controls, the last entries in memory.
class RequestLog
{
public:
    explicit RequestLog(const std::filesystem::path &file);

    void record(nlohmann::ordered_json entry);
    // The user a request turned out to be about, which neither its token nor its answer
    // shows (a password reset): kept until the logger takes it for that request's line.
    void noteUser(const void *request, std::string userId);
    std::string takeNotedUser(const void *request);
    nlohmann::ordered_json recent() const;

    // A secret, or the e-mail address (which is not for the log either).
    static bool isSecretKey(std::string_view key);
    static nlohmann::ordered_json redacted(const nlohmann::ordered_json &value);
    // A request body as it may be logged: the redacted JSON, or only its size when the body is
    // not JSON (it could be anything).
    static nlohmann::ordered_json loggableBody(std::string_view body);
    // The user an authentication answer is about: a session's "user"."id", or the "id" of a
    // user answer (one with "aud"); empty for any other answer.
    static std::string answeredUserId(std::string_view answer);

private:
    mutable std::mutex m_mutex;
    std::ofstream m_file;
    std::deque<nlohmann::ordered_json> m_recent;
    std::map<const void *, std::string> m_notedUsers;
};

} // namespace korvik::backend
