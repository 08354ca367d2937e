#include "shell/plugins/sodium_init.hpp"

#include <sodium.h>

namespace norvik::plugins {

std::expected<void, std::string> init_sodium() {
    // sodium_init is thread-safe and returns 1 once it has already run.
    if (sodium_init() < 0) return std::unexpected(std::string("the cryptography library could not start"));
    return {};
}

}  // namespace norvik::plugins
