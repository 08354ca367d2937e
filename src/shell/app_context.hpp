#pragma once
// The application context handed to the shell: configuration, grant and page.

#include "shell/app_config.hpp"
#include "shell/asset_table.hpp"
#include "shell/capability_grant.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace norvik::shell {

struct AppContext {
    AppConfig config;
    const CapabilityGrant* grant = nullptr;
    std::span<const AssetEntry> assets;
};

// Builds and checks the compiled-in context.
std::expected<AppContext, std::string> build_app_context();

inline constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

using ContextBuilder = std::function<std::expected<AppContext, std::string>()>;

// Runs `builder` on a thread with a stack of `stack_bytes` and waits for it.
// Errors: "unable to create thread with 8MiB stack: <os error>" or
// "failed to create the application context: <builder's error>".
std::expected<AppContext, std::string> context_on_thread(std::size_t stack_bytes, const ContextBuilder& builder);

}  // namespace norvik::shell
