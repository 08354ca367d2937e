/*
 * Wraps FileLock::acquire on setup.lock in the data folder, prefixing a failure's text with what
 * it guards.
 */
#include "setup/setup_lock.hpp"

#include "common/data_dir.hpp"

namespace norvik::setup {

std::expected<platform::FileLock, std::string> setup_lock() {
    auto lock = platform::FileLock::acquire(app_data_dir() / "setup.lock");
    if (!lock) return std::unexpected("cannot lock the game setup: " + lock.error().text);
    return std::move(*lock);
}

}  // namespace norvik::setup
