#pragma once
// The page command dispatcher.

#include "common/command_result.hpp"
#include "common/resource_dir.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvik {

using PageArgs = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct PageRequest {
    std::string name;
    // The JSON argument object, or a raw bytes payload.
    PageArgs args;
    ResourceDirLookup resource_dir;
};

// One answer: `ok` with the compact JSON text of the value, or not `ok` with
// the error as a JSON string.
struct PageAnswer {
    bool ok = false;
    std::string json;
};

// The arguments of a request body, as the channel and norvik-invoke both
// read them: no text (or only white space) is {}, JSON text is its value,
// anything else (a syntax error, a number out of range) is a raw bytes
// payload, which the commands with arguments refuse and the others ignore.
PageArgs page_args(std::string_view body);

// Serves one request. Absent: the name is no command (the bridge then answers
// not_found_text).
std::optional<PageAnswer> invoke_handler(const PageRequest& request);

// The answer of one command's result: compact JSON (keys in the value's
// order) or the error text as a JSON string; bytes that are not UTF-8 are
// written as U+FFFD.
PageAnswer page_answer(const CommandResult& result);

// The bridge's answer to an unmatched name: "Command <name> not found".
std::string not_found_text(std::string_view name);

}  // namespace norvik
