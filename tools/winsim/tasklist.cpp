// tasklist of the simulated machine: the processes of processes.json as CSV,
// optionally filtered by image name ("IMAGENAME eq FiveM*"), like the real tool.
#include "processes.hpp"
#include "base/ascii_case.hpp"
#include "tools.hpp"

#include "platform/sim/registry_store.hpp"

#include <cctype>
#include <cstdio>
#include <optional>

namespace norvik::winsim {

namespace {

// One /FI condition on the image name; equal set to false inverts the match for ne.
struct ImageFilter {
    bool equal = true;  // eq or ne
    std::string pattern;
};

// csv must be set by /FO CSV or nothing is listed; header is cleared by /NH.
struct TasklistOptions {
    std::vector<ImageFilter> filters;
    bool csv = false;
    bool header = true;
};

void write_crlf(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputs("\r\n", stream);
}

int invalid_option(const std::string& arg) {
    write_crlf(stderr, "ERROR: Invalid argument/option - '" + arg + "'.");
    write_crlf(stderr, "Type \"TASKLIST /?\" for usage.");
    return 1;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits on runs of spaces and tabs and knows no quoting, so "IMAGENAME eq a b" gives four pieces
// and fails the three-piece check.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// "IMAGENAME eq|ne PATTERN"; other fields are not simulated.
std::optional<ImageFilter> parse_filter(const std::string& text) {
    const std::vector<std::string> pieces = words(text);
    // The field and the operator are compared ignoring case; the pattern keeps its case because
    // matching ignores case later.
    if (pieces.size() != 3 || !equals_ignoring_ascii_case(pieces[0], "IMAGENAME")) return std::nullopt;
    if (equals_ignoring_ascii_case(pieces[1], "eq")) return ImageFilter{true, pieces[2]};
    if (equals_ignoring_ascii_case(pieces[1], "ne")) return ImageFilter{false, pieces[2]};
    return std::nullopt;
}

// A trailing '*' matches any rest; letter case is ignored.
bool matches(const ImageFilter& filter, const std::string& image) {
    const std::string& pattern = filter.pattern;
    bool hit = false;
    if (!pattern.empty() && pattern.back() == '*') {
        const std::size_t length = pattern.size() - 1;
        // For "Game*" the length is 4, so "gamebar.exe" matches and "Gam" fails the size test; a
        // lone "*" has length 0 and matches every image.
        hit = image.size() >= length && equals_ignoring_ascii_case(image.substr(0, length), pattern.substr(0, length));
    } else {
        hit = equals_ignoring_ascii_case(image, pattern);
    }
    // A hit passes an eq filter, and a miss passes an ne filter.
    return hit == filter.equal;
}

// "812,344 K"
std::string memory_text(std::uint64_t kb) {
    std::string digits = std::to_string(kb);
    // Puts a comma every three digits from the right: 1234567 gets one at index 4, then one at
    // index 1, giving "1,234,567 K"; three digits or fewer get none.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits + " K";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The session name and number are the same on every row; only the image, PID and memory come from
// the process.
std::string csv_row(const SimProcess& process) {
    return quoted(process.image) + "," + quoted(std::to_string(process.pid)) + "," + quoted("Console") +
           "," + quoted("1") + "," + quoted(memory_text(process.memory_kb));
}

}  // namespace

int tasklist_main(const sim::Machine& machine, const Args& args) {
    TasklistOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options may start with / or -; a bare "/", or a word with neither prefix, is rejected.
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return invalid_option(arg);
        const std::string option = lower(arg.substr(1));
        if (option == "nh") {
            options.header = false;
        } else if (option == "fi" || option == "fo") {
            if (i + 1 >= args.size()) {
                write_crlf(stderr, "ERROR: Invalid syntax. Value expected for '" + arg + "'.");
                write_crlf(stderr, "Type \"TASKLIST /?\" for usage.");
                return 1;
            }
            // The pre-increment consumes the value, so the loop resumes after it.
            const std::string& value = args[++i];
            if (option == "fo") {
                // Only the CSV format is simulated.
                if (!equals_ignoring_ascii_case(value, "CSV")) return invalid_option(value);
                options.csv = true;
            } else if (auto filter = parse_filter(value)) {
                options.filters.push_back(std::move(*filter));
            } else {
                write_crlf(stderr, "ERROR: The search filter cannot be recognized.");
                return 1;
            }
        } else {
            return invalid_option(arg);
        }
    }
    // This is checked after parsing, so argument errors are reported first; without /FO CSV
    // nothing is listed.
    if (!options.csv) {
        write_crlf(stderr, "ERROR: the simulated tasklist writes only /FO CSV.");
        return 1;
    }

    std::vector<std::string> rows;
    for (const SimProcess& process : load_processes(machine)) {
        bool wanted = true;
        for (const ImageFilter& filter : options.filters) wanted = wanted && matches(filter, process.image);
        if (wanted) rows.push_back(csv_row(process));
    }
    // When no process matches, only the INFO line is printed, without the header, and the exit
    // code is still 0.
    if (rows.empty()) {
        write_crlf(stdout, "INFO: No tasks are running which match the specified criteria.");
        return 0;
    }
    // /NH drops only this header line.
    if (options.header) {
        write_crlf(stdout, "\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"");
    }
    for (const std::string& row : rows) write_crlf(stdout, row);
    return 0;
}

}  // namespace norvik::winsim
