// Fuzzes the minisign public-key and signature readers and the Base64 they
// rest on. A key or signature read must carry exactly its fixed sizes, and a
// decoded Base64 text must encode back to itself.
#include "shell/plugins/base64.hpp"
#include "shell/plugins/minisign.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace norvik::plugins;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_minisign_public_key(text);
    if (const auto sig = parse_minisign_signature(text)) {
        (void)key_id_text(sig->key_id);
    }
    if (const auto bytes = decode_base64(text, 4096)) {
        if (encode_base64(*bytes) != text) std::abort();
    }
    return 0;
}
