#include "base/ascii_case.hpp"
#include "platform/platform.hpp"
#include "platform/tool_timeouts.hpp"

#include <map>
#include <string>

namespace norvik::platform {

namespace {

// The scopes of this thread: how deep they nest and what the outermost one
// has seen time out, by the tool's name in upper case.
struct Scopes {
    int depth = 0;
    std::map<std::string, OsError> timed_out;
};

thread_local Scopes scopes;

std::string tool_key(std::string_view program) {
    std::string key(program);
    for (char& c : key) c = ascii_upper(c);
    return key;
}

}  // namespace

OsError tool_timeout_error(std::string_view program, std::chrono::milliseconds limit) {
    const auto millis = limit.count();
    const std::string span = millis % 1000 == 0 ? std::to_string(millis / 1000) + " s" : std::to_string(millis) + " ms";
    return OsError{win_error::timeout, std::string(program) + " did not finish within " + span + " and was ended"};
}

ToolRunScope::ToolRunScope() { ++scopes.depth; }

ToolRunScope::~ToolRunScope() {
    if (--scopes.depth == 0) scopes.timed_out.clear();
}

std::optional<OsError> detail::earlier_timeout(std::string_view program) {
    if (scopes.depth == 0) return std::nullopt;
    const auto found = scopes.timed_out.find(tool_key(program));
    if (found == scopes.timed_out.end()) return std::nullopt;
    return found->second;
}

void detail::remember_timeout(std::string_view program, const OsError& error) {
    if (scopes.depth > 0) scopes.timed_out.emplace(tool_key(program), error);
}

}  // namespace norvik::platform
