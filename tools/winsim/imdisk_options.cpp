/*
 * Turns the simulated imdisk command line into options. parse_imdisk_options walks the arguments
 * once, taking each flag's value from the next argument, and converts -s at once with
 * parse_imdisk_size. The mount point and the -p text are kept as given, for parse_mount_point and
 * format_switch to read later. The public parsers return an empty optional, never a partial
 * result, when the text does not fit.
 */
#include "imdisk_options.hpp"

#include <cctype>
#include <limits>

namespace norvik::winsim {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives the binary shift for a suffix in either case, so "4G" becomes 4 shifted left by 30.
std::optional<unsigned> unit_shift(char suffix) {
    switch (std::toupper(static_cast<unsigned char>(suffix))) {
        case 'K': return 10;
        case 'M': return 20;
        case 'G': return 30;
        case 'T': return 40;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint64_t> parse_imdisk_size(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string digits = text;
    unsigned shift = 0;
    if (!std::isdigit(static_cast<unsigned char>(text.back()))) {
        const auto found = unit_shift(text.back());
        if (!found) return std::nullopt;
        shift = *found;
        digits.pop_back();
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Rejects before multiplying once value*10 could pass max>>shift, so the arithmetic cannot
        // wrap. The exact bound is checked again after the loop, because the added digit can still
        // overshoot.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> shift) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
    // With shift 30, "4G" gives 4 << 30 = 4294967296 bytes.
    return value << shift;
}

std::optional<char> parse_mount_point(const std::string& text) {
    // Accepts exactly "L:" or "L:\"; text such as "RR:" or "R:\x" is refused.
    if (text.size() != 2 && !(text.size() == 3 && text[2] == '\\')) return std::nullopt;
    const auto letter = static_cast<unsigned char>(text[0]);
    // The letter is limited to ASCII first, so isalpha cannot accept extra letters from the
    // current locale.
    if (letter >= 0x80 || !std::isalpha(letter) || text[1] != ':') return std::nullopt;
    return static_cast<char>(std::toupper(letter));
}

// Splits on single spaces, so repeated spaces yield empty words that match nothing. The switch
// name is compared without case but the value keeps its case, so "/V:MyDisk" asked for as "v"
// gives "MyDisk".
std::optional<std::string> format_switch(const std::string& format, const std::string& name) {
    const std::string wanted = "/" + lower(name) + ":";
    std::size_t start = 0;
    while (start < format.size()) {
        std::size_t end = format.find(' ', start);
        if (end == std::string::npos) end = format.size();
        const std::string word = format.substr(start, end - start);
        if (lower(word).starts_with(wanted)) return word.substr(wanted.size());
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<ImdiskOptions> parse_imdisk_options(const Args& args) {
    ImdiskOptions options;
    bool have_action = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A flag that needs a value but comes last on the line falls through to the final branch
        // and fails the parse.
        const bool has_value = i + 1 < args.size();
        if (arg == "-a" || arg == "-d" || arg == "-D") {
            // A second action flag is refused, even when it repeats the first.
            if (have_action) return std::nullopt;
            have_action = true;
            options.action = arg == "-a"   ? ImdiskAction::attach
                             : arg == "-d" ? ImdiskAction::detach
                                           : ImdiskAction::force_detach;
        } else if (arg == "-s" && has_value) {
            options.size_bytes = parse_imdisk_size(args[++i]);
            if (!options.size_bytes) return std::nullopt;
        } else if (arg == "-m" && has_value) {
            options.mount_point = args[++i];
        } else if (arg == "-p" && has_value) {
            options.format = args[++i];
        } else if (arg == "-o" && has_value) {
            ++i;  // device options (memory type and the like) change nothing here
        } else {
            return std::nullopt;
        }
    }
    // A line without -a, -d or -D is refused, even though action defaults to attach.
    if (!have_action) return std::nullopt;
    return options;
}

}  // namespace norvik::winsim
