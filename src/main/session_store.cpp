#include "main/session_store.hpp"

#include "main/data_dir.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace norvik {
namespace {

namespace fs = std::filesystem;

fs::path session_file() { return app_data_dir() / "session.json"; }

// The whole file; absent on any read error (a folder included). Stream reads
// turn the buffer's read errors into the bad bit instead of an exception.
std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

// One JSON value with optional white space around it. The parser would skip
// a leading byte-order mark; that is not JSON text, so it is refused here.
SessionMap parse_object(const std::string& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return SessionMap::object();
    SessionMap value = SessionMap::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return SessionMap::object();
    return value;
}

}  // namespace

SessionMap session_load() {
    const auto bytes = read_bytes(session_file());
    if (!bytes) return SessionMap::object();
    return parse_object(*bytes);
}

void session_save(const SessionMap& map) {
    const fs::path target = session_file();
    fs::path temporary = target;
    temporary.replace_extension("tmp");

    const std::string text = map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
}

std::optional<std::string> session_get(std::string_view key) {
    const SessionMap map = session_load();
    const auto found = map.find(std::string(key));
    if (found == map.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void session_set(std::string_view key, std::string_view value) {
    SessionMap map = session_load();
    map[std::string(key)] = std::string(value);
    session_save(map);
}

}  // namespace norvik
