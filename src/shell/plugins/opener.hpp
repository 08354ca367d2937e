#pragma once
// The opener: hands a URL to the desktop's default handler (xdg-open), only
// for https addresses. In a test build NORVIK_URL_OPENER names another
// handler program (tests use a stand-in that records what it gets).

#include <expected>
#include <string>
#include <string_view>

namespace norvik::plugins {

inline constexpr std::string_view opener_scope = "https://*";

// The handler program: $NORVIK_URL_OPENER when set in a test build, else "xdg-open".
std::string url_handler_program();

// Refuses every address outside "https://*" and every malformed one, and
// then starts the handler with the URL as its one argument.
std::expected<void, std::string> open_url(std::string_view url);

}  // namespace norvik::plugins
