#pragma once
// The settings store: session.json in the data folder, one JSON object.
// Every read-change-write runs under a lock between processes
// (session.lock in the data folder), so two writers lose no key.

#include "common/session_text.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace norvik {

// The members of session.json; empty when it is missing, unreadable or not
// one JSON object.
SessionMap session_load();
// The value when it is a JSON string; absent otherwise.
[[nodiscard]] std::optional<std::string> session_get(std::string_view key);
// Stores a value under a key, keeping every other member as it is. A file
// that is not one JSON object is first copied to session.damaged-N.json and
// then replaced by the one member. Fails, and changes nothing, when the store
// cannot be locked, read, kept or written.
[[nodiscard]] std::expected<void, std::string> session_set(std::string_view key, std::string_view value);

}  // namespace norvik
