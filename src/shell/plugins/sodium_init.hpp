#pragma once
// libsodium's one-time initialisation, safe to call from any thread.

#include <expected>
#include <string>

namespace norvik::plugins {

std::expected<void, std::string> init_sodium();

}  // namespace norvik::plugins
