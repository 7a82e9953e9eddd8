#pragma once

// The one parse of outside JSON, for the program and for the account backend alike (which
// links neither Qt nor the rest of the core, hence only nlohmann here). nlohmann's parser
// itself is iterative, but copying, comparing and writing a value recurse once per level: a
// 40 KB text of brackets nested 20,000 deep overflows the stack of whoever touches the value
// next. Nothing we read or write comes near 64 levels, so a deeper text is refused before a
// deep value exists.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvik::json {

inline constexpr int kMaxNesting = 64;

enum class ParseFailure { none, notJson, tooDeep, duplicateKey };

// nlohmann keeps one of two members with the same key without a word; a stored format whose
// fields must never disagree with themselves asks for the refusal instead.
enum class DuplicateKeys { keepOne, refuse };

template <typename BasicJson> struct LimitedParse
{
    BasicJson value; // discarded unless `failure` is none
    ParseFailure failure = ParseFailure::none;
    std::string reason; // nlohmann's text for notJson
};

namespace detail {
struct NestingTooDeep
{
};
struct DuplicateKey
{
};
} // namespace detail

// Parses exactly one JSON text (nothing after it) whose arrays and objects nest at most
// `maxNesting` levels; never throws for bad input.
template <typename BasicJson>
LimitedParse<BasicJson> parseLimited(std::string_view text, int maxNesting = kMaxNesting,
                                     DuplicateKeys duplicates = DuplicateKeys::keepOne)
{
    LimitedParse<BasicJson> out;
    // nlohmann's lexer ends its input at a NUL byte, so "{}\0anything" would read as "{}".
    // A raw NUL is never part of a JSON text.
    if (text.find('\0') != std::string_view::npos) {
        out.value = BasicJson(BasicJson::value_t::discarded);
        out.failure = ParseFailure::notJson;
        out.reason = "NUL byte in the text";
        return out;
    }
    // The callback's depth is the number of containers already open around the new one.
    using Event = typename BasicJson::parse_event_t;
    // The keys seen so far in each open object, innermost last (arrays open no set).
    std::vector<std::unordered_set<std::string>> openObjects;
    const bool refuseDuplicates = duplicates == DuplicateKeys::refuse;
    const typename BasicJson::parser_callback_t limit = [maxNesting, refuseDuplicates,
                                                         &openObjects](int depth, Event event, BasicJson &parsed) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= maxNesting)
            throw detail::NestingTooDeep{};
        if (refuseDuplicates) {
            if (event == Event::object_start) {
                openObjects.emplace_back();
            } else if (event == Event::object_end) {
                openObjects.pop_back();
            } else if (event == Event::key && !openObjects.empty()) {
                if (!openObjects.back().insert(parsed.template get<std::string>()).second)
                    throw detail::DuplicateKey{};
            }
        }
        return true;
    };
    try {
        out.value = BasicJson::parse(text.begin(), text.end(), limit, true);
    } catch (const detail::NestingTooDeep &) {
        out.value = BasicJson(BasicJson::value_t::discarded);
        out.failure = ParseFailure::tooDeep;
    } catch (const detail::DuplicateKey &) {
        out.value = BasicJson(BasicJson::value_t::discarded);
        out.failure = ParseFailure::duplicateKey;
    } catch (const typename BasicJson::exception &e) {
        out.value = BasicJson(BasicJson::value_t::discarded);
        out.failure = ParseFailure::notJson;
        out.reason = e.what();
    }
    return out;
}

} // namespace korvik::json
