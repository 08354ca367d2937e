// Fuzzes the JSON string writer: its text is always valid JSON, and for valid
// UTF-8 it reads back as the same bytes.
#include "common/json_text.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string written = norvik::json_string_text(text);
    const auto read = nlohmann::json::parse(written, nullptr, false);
    if (!read.is_string()) std::abort();
    std::string valid;
    try {
        valid = nlohmann::json(text).dump();
    } catch (const nlohmann::json::exception&) {
        return 0;  // not valid UTF-8: replaced, checked above
    }
    if (written != valid || read.get<std::string>() != text) std::abort();
    return 0;
}
