/*
 * Extracts the origin of an absolute URL by cutting it at the first '/', '?' or '#' after the
 * host.
 */
#include "shell/app_origin.hpp"

#include <algorithm>

namespace norvik::shell {

std::string_view url_origin(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    const auto host_start = scheme_end + 3;
    const auto host_end = std::min(url.find_first_of("/?#", host_start), url.size());
    if (host_end == host_start) return {};
    return url.substr(0, host_end);
}

}  // namespace norvik::shell
