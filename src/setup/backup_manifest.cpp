#include "setup/backup_manifest.hpp"

#include "base/failure.hpp"
#include "common/data_dir.hpp"
#include "common/json_text.hpp"
#include "platform/platform.hpp"
#include "setup/file_text.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace norvik::setup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view manifest_name = "manifest.json";

std::optional<BackupManifest> parse_manifest(const std::string& text) {
    // The parser would skip a byte-order mark, which is not JSON text.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;
    BackupManifest manifest;
    for (const auto& [key, copy] : value.items()) {
        if (!copy.is_string()) return std::nullopt;
        manifest[key] = copy.get<std::string>();
    }
    return manifest;
}

}  // namespace

std::expected<void, std::string> write_manifest(const fs::path& folder,
                                                const BackupManifest& manifest) {
    if (auto written = platform::replace_file(folder / manifest_name, manifest_text(manifest)); !written)
        return std::unexpected(written.error().text);
    return {};
}

namespace {

std::expected<BackupManifest, std::string> manifest_in(const fs::path& folder) {
    if (auto made = platform::create_folders(folder); !made) return std::unexpected(made.error().text);
    return load_manifest(folder);
}

}  // namespace

fs::path backup_dir() { return app_data_dir() / "backup"; }

BackupManifest load_manifest(const fs::path& folder) {
    const auto text = read_file_utf8(folder / manifest_name);
    if (!text) return {};
    return parse_manifest(*text).value_or(BackupManifest{});
}

std::string manifest_text(const BackupManifest& manifest) {
    if (manifest.empty()) return "{}";
    std::string text = "{\n";
    bool first = true;
    for (const auto& [path, copy] : manifest) {
        if (!first) text += ",\n";
        first = false;
        text += "  " + json_string_text(path) + ": " + json_string_text(copy);
    }
    text += "\n}";
    return text;
}

std::string backup_file_name(const fs::path& path) {
    std::uint64_t hash = 5381;
    for (const char byte : platform::path_text(path))
        hash = (hash * 33) ^ static_cast<unsigned char>(byte);
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(digits) + "_" + platform::path_text(path.filename());
}

// An empty copy name is an older list's created file, without a record.
std::optional<std::string> created_record(std::string_view copy) {
    if (copy.empty()) return std::string{};
    if (!copy.starts_with(created_prefix)) return std::nullopt;
    return std::string(copy.substr(created_prefix.size()));
}

namespace {

std::expected<void, std::string> write_copy(const fs::path& file, std::string_view bytes) {
    if (auto written = platform::replace_file(file, bytes); !written) return std::unexpected(written.error().text);
    return {};
}

// The file still holds what the program recorded writing there.
bool holds_record(const fs::path& folder, const std::string& record, const std::string& bytes) {
    const auto recorded = platform::read_file(folder / platform::to_path(record));
    return recorded && *recorded == bytes;
}

}  // namespace

std::expected<bool, std::string> backup_file(const fs::path& folder, const fs::path& path) {
    auto manifest = manifest_in(folder);
    if (!manifest) return failure_of(manifest);
    const std::string key = platform::path_text(path);
    const auto listed = manifest->find(key);
    const auto record = listed == manifest->end() ? std::nullopt : created_record(listed->second);
    if (listed != manifest->end() && !record) return false;

    auto bytes = platform::read_file(path);
    if (!bytes) return std::unexpected(bytes.error().text);
    if (record && holds_record(folder, *record, *bytes)) return false;

    const std::string copy_name = backup_file_name(path);
    NORVIK_TRY(write_copy(folder / platform::to_path(copy_name), *bytes));
    (*manifest)[key] = copy_name;
    NORVIK_TRY(write_manifest(folder, *manifest));
    return true;
}

std::expected<void, std::string> note_created(const fs::path& folder, const fs::path& path,
                                              const std::vector<fs::path>& made_folders) {
    auto manifest = manifest_in(folder);
    if (!manifest) return failure_of(manifest);
    const std::string key = platform::path_text(path);
    if (manifest->contains(key)) return {};
    (*manifest)[key] = std::string(created_prefix) + backup_file_name(path);
    for (const fs::path& made : made_folders)
        manifest->try_emplace(platform::path_text(made), created_folder_entry);
    return write_manifest(folder, *manifest);
}

std::expected<void, std::string> note_written(const fs::path& folder, const fs::path& path,
                                              std::string_view bytes) {
    const BackupManifest manifest = load_manifest(folder);
    const auto listed = manifest.find(platform::path_text(path));
    if (listed == manifest.end()) return {};
    const auto record = created_record(listed->second);
    if (!record) return {};
    return write_copy(folder / platform::to_path(*record), bytes);
}

}  // namespace norvik::setup
