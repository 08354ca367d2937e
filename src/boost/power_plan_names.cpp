/*
 * Turns a power-scheme GUID into a display title by taking the name from `powercfg /list` output
 * when that output names it, else from a built-in table of four stock schemes, else using the GUID
 * alone. GUIDs are matched ignoring ASCII case throughout.
 */
#include "boost/power_plan_names.hpp"

#include "base/ascii_case.hpp"
#include "boost/tool_output_parsers.hpp"
#include "common/text.hpp"

#include <array>
#include <utility>

namespace norvik::boost {

namespace {

// Windows' stock schemes, named as an English system names them.
std::optional<std::string> stock_plan_name(std::string_view guid) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> stock{{
        {"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced"},
        {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance"},
        {"a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver"},
        {"e9a42b02-d5df-448d-aa00-03f14749eb61", "Ultimate Performance"},
    }};
    for (const auto& [stock_guid, name] : stock) {
        if (equals_ignoring_ascii_case(stock_guid, guid)) return std::string(name);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> listed_plan_name(std::string_view list_output, std::string_view guid) {
    for (std::string_view line : split_lines(list_output)) {
        const auto line_guid = parse_scheme_guid(line);
        if (!line_guid || !equals_ignoring_ascii_case(*line_guid, guid)) continue;
        // The first '(' and the last ')' bound the name, so a name with its own parentheses stays
        // whole: "(My (fast) plan)" gives "My (fast) plan".
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        // A matching line with no name, or with ")" before "(", ends the search as absent; later
        // lines are not tried.
        if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return std::nullopt;
        return std::string(trim_space(line.substr(open + 1, close - open - 1)));
    }
    return std::nullopt;
}

std::string plan_title(std::string_view guid, const std::optional<std::string>& list_output) {
    std::optional<std::string> name = list_output ? listed_plan_name(*list_output, guid) : std::nullopt;
    if (!name) name = stock_plan_name(guid);
    // A listed name that trims to empty, as from "(   )", gives the GUID alone; the stock table is
    // not consulted then.
    if (!name || name->empty()) return std::string(guid);
    return *name + " (" + std::string(guid) + ")";
}

}  // namespace norvik::boost
