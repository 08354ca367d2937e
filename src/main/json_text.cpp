/*
 * Writes a JSON value as compact text by walking it recursively. Objects and arrays are rebuilt
 * here, floating-point numbers go through append_float, and strings, integers, booleans and null
 * are written by the library's dump. Keys are written by dumping them as string values, so they
 * are escaped like strings.
 */
#include "main/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace norvik {
namespace {

// NaN and infinities become null. to_chars without a format gives the shortest round-trip text: 60
// gives "60" and then "60.0", -3 gives "-3.0", while 1e+100 already has an 'e' and is kept. 64
// bytes hold any such text.
void append_float(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    std::array<char, 64> buffer{};
    const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number).ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_value(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        // items() follows the object's own member order, so keys come out in that order.
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            out += Json(key).dump();
            out += ':';
            append_value(out, member);
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first) out += ',';
            first = false;
            append_value(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::number_float:
        append_float(out, value.get<double>());
        return;
    default:
        out += value.dump();
        return;
    }
}

}  // namespace

std::string compact_json_text(const Json& value) {
    std::string out;
    append_value(out, value);
    return out;
}

}  // namespace norvik
