/*
 * Writes request lines to an append-only file and keeps the latest ones in memory, with helpers
 * that strip secrets from JSON first. loggableBody() parses a body and passes it to redacted(),
 * which rebuilds the value key by key; record() itself redacts nothing, so its callers must pass
 * lines already treated. noteUser() and takeNotedUser() hand a user id from one part of a
 * request's handling to another, keyed by the request's address. One mutex guards the file, the
 * recent entries and the noted users.
 */
#include "backend/request_log.h"

#include "core/json/json_nesting.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace korvik::backend {

namespace {

constexpr std::size_t kRecentEntries = 10000;
// Looked for anywhere in the lowered key, so these must be lower case: "token" also catches
// Refresh_Token, and token_type with it.
constexpr std::array<std::string_view, 7> kSecretWords = {"password", "token",     "secret", "nonce",
                                                          "verifier", "auth_code", "apikey"};

std::string lowered(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

} // namespace

RequestLog::RequestLog(const std::filesystem::path &file)
{
    // A newly created file is readable and writable by its owner only; an existing one keeps its
    // mode. The umask belongs to the whole process, so it is put back straight after the opening.
    const mode_t previous = ::umask(077);
    m_file.open(file, std::ios::app);
    ::umask(previous);
    if (!m_file)
        throw std::runtime_error("cannot open the request log " + file.string());
}

bool RequestLog::isSecretKey(std::string_view key)
{
    const std::string lower = lowered(key);
    return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                       [&lower](std::string_view word) { return lower.find(word) != std::string::npos; });
}

bool RequestLog::isAddressKey(std::string_view key)
{
    return lowered(key).find("email") != std::string::npos;
}

// Recursive, on values of the limited parse only (at most json::kMaxNesting levels).
nlohmann::ordered_json RequestLog::redacted(const nlohmann::ordered_json &value, Addresses addresses)
{
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // A matching key loses its whole value, even an object or array, without a look inside.
        // {"user":{"Password":"x"}} becomes {"user":{"Password":"[redacted]"}}.
        for (const auto &[key, item] : value.items())
            out[key] = isSecretKey(key) || (addresses == Addresses::redact && isAddressKey(key))
                           ? nlohmann::ordered_json("[redacted]")
                           : redacted(item, addresses);
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &item : value)
            out.push_back(redacted(item, addresses));
        return out;
    }
    // A signed token under a harmless name is still a token.
    if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        // Both signs are needed: the prefix, and the two dots that join the three parts of a
        // compact token. A plain a.b.c is kept.
        if (text.rfind("eyJ", 0) == 0 && std::count(text.begin(), text.end(), '.') == 2)
            return "[redacted]";
    }
    return value;
}

nlohmann::ordered_json RequestLog::loggableBody(std::string_view body, Addresses addresses)
{
    if (body.empty())
        return nullptr;
    // A body nested deeper than the limit was refused; it is logged like any other that is
    // not JSON, never walked.
    const auto parsed = json::parseLimited<nlohmann::ordered_json>(body);
    if (parsed.failure != json::ParseFailure::none)
        return {{"unreadable_bytes", body.size()}};
    return redacted(parsed.value, addresses);
}

std::string RequestLog::answeredUserId(std::string_view answer)
{
    const auto parsed = json::parseLimited<nlohmann::ordered_json>(answer);
    if (parsed.failure != json::ParseFailure::none || !parsed.value.is_object())
        return {};
    const nlohmann::ordered_json &value = parsed.value;
    const auto session = value.find("user");
    // A session is tried first and needs both "user" and "access_token"; otherwise "aud" marks the
    // answer itself as the user. An error answer with neither gives an empty id.
    const nlohmann::ordered_json *user = session != value.end() && value.contains("access_token") ? &*session
                                         : value.contains("aud")                                  ? &value
                                                                                                  : nullptr;
    if (!user || !user->is_object())
        return {};
    const auto id = user->find("id");
    return id != user->end() && id->is_string() ? id->get<std::string>() : std::string();
}

void RequestLog::record(const nlohmann::ordered_json &line, nlohmann::ordered_json recent)
{
    // Invalid UTF-8 is replaced, where the default handler would throw. Line breaks inside strings
    // come out escaped, so an entry stays on one line.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    m_file << text << '\n';
    // Flushed at once, so that a line does not wait in the stream's buffer if the process dies.
    m_file.flush();
    m_recent.push_back(std::move(recent));
    if (m_recent.size() > kRecentEntries)
        m_recent.pop_front();
}

void RequestLog::noteUser(const void *request, std::string userId)
{
    std::lock_guard lock(m_mutex);
    // The address serves only as a key and is never followed. The note must be taken before the
    // request object goes, or a later request at the same address could inherit the user.
    m_notedUsers[request] = std::move(userId);
}

std::string RequestLog::takeNotedUser(const void *request)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_notedUsers.find(request);
    if (it == m_notedUsers.end())
        return {};
    std::string userId = std::move(it->second);
    // Removed on taking, so a note serves one line and the map does not grow.
    m_notedUsers.erase(it);
    return userId;
}

nlohmann::ordered_json RequestLog::recent() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto &entry : m_recent)
        out.push_back(entry);
    return out;
}

} // namespace korvik::backend
