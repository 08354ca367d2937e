#pragma once
// The page's permission grant: which shell operations the page in window
// "main", served from the application origin, may call, and the address
// scope of the open-URL operation. Program commands are not governed by it.

#include <nlohmann/json.hpp>

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace norvik::shell {

struct UrlScope {
    std::span<const std::string_view> allow;  // glob patterns; '*' matches any text
    std::span<const std::string_view> deny;
};

struct GrantEntry {
    std::string_view group;      // "app", "window", "updater", ...
    std::string_view operation;  // "version", "toggle_maximize", "check", ...
    const UrlScope* scope = nullptr;
};

struct CapabilityGrant {
    std::string_view window_pattern;
    std::span<const std::string_view> webview_patterns;
    std::string_view origin;  // the only origin admitted
    std::span<const GrantEntry> allowed;
    std::span<const GrantEntry> denied;
};

// The program's one grant.
const CapabilityGrant& capability_grant();

struct OperationCall {
    std::string_view group;
    std::string_view operation;
    std::string_view window_label;
    std::string_view origin;
    const nlohmann::json& args;
};

// Admits the call or says why not. A scoped operation checks its `url` argument.
std::expected<void, std::string> admit(const CapabilityGrant& grant, const OperationCall& call);

}  // namespace norvik::shell
