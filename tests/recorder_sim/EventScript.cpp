/*
 * Parses an event script from left to right: the outer loop cuts the text at commas, each item is
 * split at its first two colons, and both numbers go through one strict number reader. A bad item
 * rejects the whole script, so a caller gets no partial list.
 */
#include "tests/recorder_sim/EventScript.h"

#include "tests/recorder_sim/SimCodes.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace dvr::sim {

namespace {

// Base 0 lets strtoull take decimal and 0x hex, but a leading zero means octal, so "010" gives 8.
// Signs are refused first because strtoull would wrap "-1" to a huge value.
std::optional<unsigned long long> parseNumber(std::string_view text, unsigned long long max)
{
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    const std::string s(text);
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success.
    errno = 0;
    const unsigned long long value = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || end != s.c_str() + s.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<ScriptedEvent> parseEvent(std::string_view item)
{
    const size_t first = item.find(':');
    const size_t second = first == std::string_view::npos ? first : item.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto delay = parseNumber(item.substr(0, first), 24ull * 3600 * 1000);
    const std::string_view kind = item.substr(first + 1, second - first - 1);
    // The mask takes all the remaining text, so a third colon stops the number early and fails the
    // item.
    const auto mask = parseNumber(item.substr(second + 1), 0xFFFFFFFFull);
    if (!delay || !mask || (kind != "alarm" && kind != "motion")) {
        return std::nullopt;
    }
    ScriptedEvent event;
    event.delay = std::chrono::milliseconds(*delay);
    event.code = kind == "alarm" ? RSP_ALARM_EVENT : RSP_MOTION_EVENT;
    event.mask = static_cast<uint32_t>(*mask);
    return event;
}

} // namespace

std::optional<std::vector<ScriptedEvent>> parseEventScript(std::string_view text)
{
    std::vector<ScriptedEvent> events;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const auto event = parseEvent(text.substr(0, comma));
        if (!event) {
            return std::nullopt;
        }
        events.push_back(*event);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
        // A trailing comma is an error, not an empty last event.
        if (text.empty()) {
            return std::nullopt;
        }
    }
    if (events.empty()) {
        return std::nullopt;
    }
    return events;
}

} // namespace dvr::sim
