/*
 * Writes an nlohmann JSON value as compact text without recursion. write_compact keeps a stack of
 * open containers with their iterators, append_scalar writes each leaf, and append_float gives
 * doubles their fixed or exponent form.
 */
#include "common/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace norvik {
namespace {

void append_float(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    const double size = std::fabs(number);
    // Plain notation is used for zero and for magnitudes in [1e-6, 1e21); for example, 2.5e-7
    // takes the exponent form instead.
    const bool plain = size == 0 || (size >= 1e-6 && size < 1e21);
    std::array<char, 128> buffer{};
    // Calling to_chars with only a format, or with none, gives the shortest text that reads back
    // as the same double.
    const char* end = plain ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                            std::chars_format::fixed).ptr
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), number).ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += text;
    // Whole values get ".0" so that they read back as floats; for example, 60 becomes 60.0. The
    // exponent form such as 1e+21 already holds an 'e'.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

template <class J>
void append_scalar(std::string& out, const J& value) {
    switch (value.type()) {
    case J::value_t::string:
        out += json_string_text(value.template get_ref<const std::string&>());
        return;
    case J::value_t::number_float:
        append_float(out, value.template get<double>());
        return;
    case J::value_t::number_integer:
        out += std::to_string(value.template get<std::int64_t>());
        return;
    case J::value_t::number_unsigned:
        out += std::to_string(value.template get<std::uint64_t>());
        return;
    case J::value_t::boolean:
        out += value.template get<bool>() ? "true" : "false";
        return;
    default:  // null, and what JSON cannot hold (binary, discarded)
        out += "null";
        return;
    }
}

// An open object or array and the next member to write.
template <class J>
struct Frame {
    const J* container;
    typename J::const_iterator next;
};

// Iterative, so that the depth of a value never reaches the call stack.
template <class J>
std::string write_compact(const J& root) {
    std::string out;
    std::vector<Frame<J>> open;
    const J* value = &root;
    // Each pass first writes the pending value, opening a frame if it is a container. It then
    // takes the next member from the innermost open frame, or closes that frame when its iterator
    // has ended.
    for (;;) {
        if (value != nullptr) {
            if (value->is_object() || value->is_array()) {
                out += value->is_object() ? '{' : '[';
                open.push_back({value, value->cbegin()});
            } else {
                append_scalar(out, *value);
            }
            value = nullptr;
        }
        if (open.empty()) return out;
        Frame<J>& frame = open.back();
        if (frame.next == frame.container->cend()) {
            out += frame.container->is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        // A comma goes before every member of a container except the first.
        if (frame.next != frame.container->cbegin()) out += ',';
        if (frame.container->is_object()) {
            out += json_string_text(frame.next.key());
            out += ':';
        }
        // The iterator moves on now, so the frame resumes at the right member once this member's
        // own contents are closed.
        value = &*frame.next;
        ++frame.next;
    }
}

}  // namespace

std::string compact_json_text(const Json& value) { return write_compact(value); }
std::string compact_json_text(const nlohmann::json& value) { return write_compact(value); }

}  // namespace norvik
