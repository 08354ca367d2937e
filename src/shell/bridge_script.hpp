#pragma once
// The bridge injected into the application page at document start: a frozen
// window.__NORVIK__ with one invoke(name, args) that returns a promise.

#include <string>
#include <string_view>

namespace norvik::shell {

std::string bridge_script(std::string_view invoke_key);

}  // namespace norvik::shell
