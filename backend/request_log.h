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
// Kept in a file and, for the test controls, the last entries in memory; those keep the
// addresses as sent, since the client's tests check what it sent, and never reach a file.
class RequestLog
{
public:
    explicit RequestLog(const std::filesystem::path &file);

    enum class Addresses { redact, keep };

    // `line` goes to the file, `recent` (the same line with the request's e-mail addresses)
    // to the entries in memory.
    void record(const nlohmann::ordered_json &line, nlohmann::ordered_json recent);
    // The user a request turned out to be about, which neither its token nor its answer
    // shows (a password reset): kept until the logger takes it for that request's line.
    void noteUser(const void *request, std::string userId);
    std::string takeNotedUser(const void *request);
    nlohmann::ordered_json recent() const;

    static bool isSecretKey(std::string_view key);
    static bool isAddressKey(std::string_view key); // "email", any case
    static nlohmann::ordered_json redacted(const nlohmann::ordered_json &value,
                                           Addresses addresses = Addresses::redact);
    // A request body as it may be logged: the redacted JSON, or only its size when the body is
    // not JSON (it could be anything) or nested deeper than the limit.
    static nlohmann::ordered_json loggableBody(std::string_view body, Addresses addresses = Addresses::redact);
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
