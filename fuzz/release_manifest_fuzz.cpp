// Fuzzes the release manifest reader and the choice of this machine's package.
#include "shell/plugins/release_manifest.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto manifest = norvik::plugins::parse_release_manifest(text);
    if (!manifest) return 0;
    (void)norvik::plugins::package_for(*manifest, {"windows-x86_64-nsis", "windows-x86_64", "linux-x86_64"});
    (void)norvik::plugins::to_string(manifest->version);
    return 0;
}
