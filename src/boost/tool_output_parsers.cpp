// Readers of powercfg and sc output. They look for GUID shapes, the shape of
// a setting's block and sc's fixed state words only, so any display language
// reads the same.
#include "boost/tool_output_parsers.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <utility>

namespace norvik::boost {

namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_guid_char(char c) { return is_hex(c) || c == '-'; }

// Drops only the leading and trailing characters that are neither hex digits nor '-', so a GUID in
// parentheses or followed by a comma is kept. Characters inside the token stay, and is_guid_shape
// then rejects it.
std::string_view strip_non_guid(std::string_view token) {
    while (!token.empty() && !is_guid_char(token.front())) token.remove_prefix(1);
    while (!token.empty() && !is_guid_char(token.back())) token.remove_suffix(1);
    return token;
}

// Requires 36 characters, exactly four dashes and nothing but hex digits or dashes. Where the
// dashes sit is not checked.
bool is_guid_shape(std::string_view token) {
    return token.size() == 36 && std::ranges::count(token, '-') == 4 &&
           std::ranges::all_of(token, is_guid_char);
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Lines at '\n' (no piece after a final '\n'), each trimmed.
std::vector<std::string_view> trimmed_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(trim_space(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Lines at '\n', a '\r' before it dropped, untrimmed.
std::vector<std::string_view> raw_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Lines are left untrimmed because parse_ac_setting_index compares their indentation. Only
        // the carriage return of CRLF output is removed.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::size_t indentation(std::string_view line) {
    std::size_t count = 0;
    while (count < line.size() && (line[count] == ' ' || line[count] == '\t')) ++count;
    return count;
}

// Optional '+', one or more hex digits of either case, within 32 bits.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!is_hex(c)) return std::nullopt;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // The check runs after each digit, so an overlong value fails before the 64-bit total can
        // overflow. For example, "100000000" (nine digits) gives nullopt.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string> parse_scheme_guid(std::string_view output) {
    std::vector<std::string> guids = parse_guids(output);
    if (guids.empty()) return std::nullopt;
    return std::move(guids.front());
}

std::vector<std::string> parse_guids(std::string_view output) {
    std::vector<std::string> guids;
    // Tokens are split on whitespace, so a GUID is found wherever it sits on a line, and repeated
    // GUIDs are all kept.
    for (std::string_view token : split_space(output)) {
        const std::string_view stripped = strip_non_guid(token);
        if (is_guid_shape(stripped)) guids.push_back(ascii_lower(stripped));
    }
    return guids;
}

std::optional<ServiceState> parse_service_state(std::string_view output) {
    // In deciding order: a line naming two states is the first one's.
    constexpr std::pair<std::string_view, ServiceState> words[] = {
        {"RUNNING", ServiceState::running},
        {"STOPPED", ServiceState::stopped},
        {"START_PENDING", ServiceState::start_pending},
        {"STOP_PENDING", ServiceState::stop_pending},
        {"CONTINUE_PENDING", ServiceState::continue_pending},
        {"PAUSE_PENDING", ServiceState::pause_pending},
        {"PAUSED", ServiceState::paused},
    };
    for (std::string_view line : trimmed_lines(output)) {
        // Only lines that begin with "STATE" are read, so a state word elsewhere, such as in a
        // display name, cannot match.
        if (!line.starts_with("STATE")) continue;
        for (const auto& [word, state] : words) {
            // A STATE line that names no known word is passed over and later lines are tried, so
            // the first STATE line that names one decides.
            if (line.contains(word)) return state;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parse_ac_setting_index(std::string_view output,
                                                    std::string_view setting_guid) {
    const std::string guid = ascii_lower(setting_guid);
    const std::vector<std::string_view> lines = raw_lines(output);
    auto first = std::ranges::find_if(lines, [&](std::string_view line) {
        return ascii_lower(line).contains(guid);
    });
    if (first == lines.end()) return std::nullopt;
    // This is the GUID line's own indentation. The AC line is the next line at exactly this width;
    // deeper lines, which list the possible values, are skipped.
    const std::size_t indent = indentation(*first);
    for (auto it = std::next(first); it != lines.end(); ++it) {
        const std::string_view line = *it;
        if (trim_space(line).empty()) break;  // the end of the block
        if (indentation(line) != indent) continue;
        // The first line back at the setting's own indentation: the AC index.
        const std::size_t colon = line.rfind(':');
        // The value is read after the last colon, and a line without a colon is read whole. For
        // example, "  Current AC Power Setting Index: 0x00000002" yields "0x00000002" and then 2.
        std::string_view value =
            trim_space(colon == std::string_view::npos ? line : line.substr(colon + 1));
        while (value.starts_with("0x")) value.remove_prefix(2);
        return parse_hex_u32(value);
    }
    return std::nullopt;
}

bool names_guid(std::string_view output, std::string_view guid) {
    return ascii_lower(output).contains(ascii_lower(guid));
}

std::string one_line(std::string_view output) {
    std::string line;
    // This folds sc's multi-line answers into the single line that a warning or an undo's text
    // uses.
    for (std::string_view word : split_space(output)) {
        if (!line.empty()) line += ' ';
        line += word;
    }
    return line;
}

std::optional<std::uint32_t> parse_sc_failure_code(std::string_view output) {
    constexpr std::string_view marker = " FAILED ";
    // Each " FAILED " is tried in turn, so an occurrence without a valid number after it does not
    // end the search.
    for (std::size_t at = output.find(marker); at != std::string_view::npos; at = output.find(marker, at + 1)) {
        std::string_view rest = output.substr(at + marker.size());
        std::uint64_t code = 0;
        std::size_t digits = 0;
        // At most ten digits are read, which is enough for any 32-bit number. The check below
        // rejects larger values such as 4294967296.
        while (digits < rest.size() && digits < 10 && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0) {
            code = code * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
            ++digits;
        }
        // The number must be followed directly by ':'. "FAILED 1056:" gives 1056, while "FAILED
        // abc:" or a "FAILED 1056" at the very end gives nothing from that occurrence.
        if (digits > 0 && digits < rest.size() && rest[digits] == ':' && code <= 0xFFFFFFFFu) {
            return static_cast<std::uint32_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace norvik::boost
