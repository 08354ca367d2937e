/*
 * Runs tasklist, filtered to FiveM image names, in CSV form with no header line, and takes the
 * first quoted column of each line as an image name; FiveM counts as running when at least one
 * such name is found.
 */
#include "common/fivem_detect.hpp"

#include "common/text.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <array>

namespace norvik {

std::string tasklist_fivem() {
    static const std::array<std::string, 5> args = {"/FI", "IMAGENAME eq FiveM*", "/FO", "CSV",
                                                     "/NH"};
    auto run = platform::run_tool("tasklist", args);
    if (!run) return {};
    return platform::tool_output_text(run->out);
}

std::vector<std::string> parse_tasklist(std::string_view output) {
    std::vector<std::string> names;
    // Leading quotes are stripped and the name ends at the next quote; any line that then does not
    // start with FiveM is skipped.
    for (std::string_view line : split_lines(output)) {
        const std::size_t start = line.find_first_not_of('"');
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        if (!line.starts_with("FiveM")) continue;
        const std::string name(line.substr(0, line.find('"')));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool is_fivem_running() { return !parse_tasklist(tasklist_fivem()).empty(); }

}  // namespace norvik
