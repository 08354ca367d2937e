#pragma once
// The per-process random key that the injected bridge sends with every
// command request.

#include <string>

namespace norvik::shell {

// 64 hexadecimal characters from the system's random source.
std::string make_invoke_key();

}  // namespace norvik::shell
