#pragma once
// Where the page lives and where its command channel answers.

#include <string_view>

namespace norvik::shell {

inline constexpr std::string_view app_scheme = "norvik";
inline constexpr std::string_view app_origin = "norvik://localhost";
inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view ipc_base = "ipc://localhost/";
// The request header that carries the per-process invoke key.
inline constexpr std::string_view invoke_key_header = "Norvik-Invoke-Key";
// The request header that carries a command's arguments (percent-encoded JSON).
inline constexpr std::string_view args_header = "Norvik-Args";

// The origin ("scheme://host[:port]") of an absolute URL, or empty when it has none.
std::string_view url_origin(std::string_view url);

}  // namespace norvik::shell
