/*
 * Opens a URL with the desktop handler only after two gates: the opener_scope glob pattern, then
 * parse_https_url. Only the checked copy of the text is passed on, as the handler's sole argument.
 */
#include "shell/plugins/opener.hpp"

#include "shell/plugins/child_process.hpp"
#include "shell/plugins/https_url.hpp"
#include "shell/plugins/glob_match.hpp"
#include "shell/plugins/test_switches.hpp"

namespace norvik::plugins {

std::string url_handler_program() { return test_switch(url_opener_switch).value_or("xdg-open"); }

std::expected<void, std::string> open_url(std::string_view url) {
    // The pattern test runs first, and its message quotes at most 200 characters of the input.
    if (!glob_match(opener_scope, url)) {
        return std::unexpected("opening \"" + std::string(url.substr(0, 200)) +
                               "\" is not allowed: only https addresses can be opened");
    }
    const auto checked = parse_https_url(url);
    if (!checked) return std::unexpected("the address is refused: " + checked.error());
    const std::string program = url_handler_program();
    if (auto started = start_detached(program, {checked->text}); !started) {
        return std::unexpected("the URL handler " + program + " " + started.error());
    }
    return {};
}

}  // namespace norvik::plugins
