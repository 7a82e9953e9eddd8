#include "backend/request_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace korvik::backend {

namespace {

constexpr std::size_t kRecentEntries = 10000;
constexpr std::array<std::string_view, 7> kSecretWords = {"password", "token",     "secret", "nonce",
                                                          "verifier", "auth_code", "apikey"};

} // namespace

RequestLog::RequestLog(const std::filesystem::path &file)
{
    const mode_t previous = ::umask(077);
    m_file.open(file, std::ios::app);
    ::umask(previous);
    if (!m_file)
        throw std::runtime_error("cannot open the request log " + file.string());
}

bool RequestLog::isSecretKey(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                       [&lower](std::string_view word) { return lower.find(word) != std::string::npos; });
}

nlohmann::ordered_json RequestLog::redacted(const nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto &[key, item] : value.items())
            out[key] = isSecretKey(key) ? nlohmann::ordered_json("[redacted]") : redacted(item);
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &item : value)
            out.push_back(redacted(item));
        return out;
    }
    // A signed token under a harmless name is still a token.
    if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        if (text.rfind("eyJ", 0) == 0 && std::count(text.begin(), text.end(), '.') == 2)
            return "[redacted]";
    }
    return value;
}

nlohmann::ordered_json RequestLog::loggableBody(std::string_view body)
{
    if (body.empty())
        return nullptr;
    auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        return {{"unreadable_bytes", body.size()}};
    return redacted(parsed);
}

void RequestLog::record(nlohmann::ordered_json entry)
{
    const std::string line = entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    m_file << line << '\n';
    m_file.flush();
    m_recent.push_back(std::move(entry));
    if (m_recent.size() > kRecentEntries)
        m_recent.pop_front();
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
