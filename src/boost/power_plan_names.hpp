#pragma once
// The names of power plans, for lines that speak of a plan.

#include <optional>
#include <string>
#include <string_view>

namespace norvik::boost {

// The name `powercfg /list` gives the scheme ("Power Scheme GUID: <guid>
// (<name>)", the GUID in either case); absent when it is not listed.
std::optional<std::string> listed_plan_name(std::string_view list_output, std::string_view guid);

// "<name> (<guid>)": the name from the listing when there is one, else
// Windows' own name of a stock scheme; the GUID alone when neither knows it.
std::string plan_title(std::string_view guid, const std::optional<std::string>& list_output);

}  // namespace norvik::boost
