/*
 * Keeps a backup folder with a JSON manifest that maps each touched path's text to how it is
 * restored: a copy of its earlier bytes, a file the program created (optionally with a record of
 * what it last wrote there), or a folder it created. backup_file and note_created open the
 * manifest through manifest_in, which makes the folder and replaces a damaged manifest after
 * keeping its bytes; each then changes one entry and writes the whole manifest back. note_written
 * only reads it. Copies and records sit beside the manifest under names from backup_file_name, and
 * an entry whose names are not plain is not taken as the program's.
 */
#include "setup/backup_manifest.hpp"

#include "base/failure.hpp"
#include "common/data_dir.hpp"
#include "common/json_text.hpp"
#include "common/kept_copy.hpp"
#include "common/stored_file.hpp"
#include "common/text.hpp"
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

template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 16).
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// Any sign of damage gives no manifest: a byte order mark, bytes that are not UTF-8, text that
// does not parse to an object, or any value that is not a string.
std::optional<BackupManifest> parse_manifest(const std::string& text) {
    if (starts_with_byte_order_mark(text) || !is_valid_utf8(text)) return std::nullopt;
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;
    BackupManifest manifest;
    for (const auto& [key, stored] : value.items()) {
        if (!stored.is_string()) return std::nullopt;
        manifest.insert_or_assign(key, entry_of(stored.get_ref<const std::string&>()));
    }
    return manifest;
}

std::expected<void, std::string> write_bytes(const fs::path& file, std::string_view bytes) {
    if (auto written = platform::replace_file(file, bytes); !written)
        return std::unexpected(write_failure_text(file, written.error()));
    return {};
}

std::expected<BackupManifest, std::string> manifest_in(const fs::path& folder) {
    if (auto made = platform::create_folders(folder); !made) return std::unexpected(made.error().text);
    return open_manifest(folder);
}

}  // namespace

// The folder marker is tested before the created prefix; an empty text is a created file without a
// record, and anything else is a copy's name. stored_text maps each kind back to this form.
ManifestEntry entry_of(std::string_view stored) {
    if (stored == created_folder_text) return CreatedFolder{};
    if (stored.empty()) return CreatedFile{};
    if (stored.starts_with(created_prefix)) return CreatedFile{std::string(stored.substr(created_prefix.size()))};
    return BackupCopy{std::string(stored)};
}

std::string stored_text(const ManifestEntry& entry) {
    return std::visit(Overloaded{
                          [](const BackupCopy& copy) { return copy.name; },
                          [](const CreatedFile& created) {
                              return created.record.empty() ? std::string{}
                                                            : std::string(created_prefix) + created.record;
                          },
                          [](const CreatedFolder&) { return std::string(created_folder_text); },
                      },
                      entry);
}

// Besides rejecting separators, a drive colon, NUL, "." and "..", the name must be its own file
// name with no root, so it can only address a file directly inside the backup folder.
bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    const fs::path path = platform::to_path(name);
    return path.filename() == path && !path.has_root_path();
}

bool names_are_plain(const ManifestEntry& entry) {
    return std::visit(Overloaded{
                          [](const BackupCopy& copy) { return is_plain_name(copy.name); },
                          [](const CreatedFile& created) {
                              return created.record.empty() || is_plain_name(created.record);
                          },
                          [](const CreatedFolder&) { return true; },
                      },
                      entry);
}

fs::path backup_dir() { return app_data_dir() / "backup"; }

// A missing manifest reads as an empty, undamaged one; another read error comes back with the
// manifest's name before it; unparsable bytes come back as damaged, beside an empty manifest.
std::expected<ManifestRead, std::string> read_manifest(const fs::path& folder) {
    auto bytes = platform::read_file(folder / manifest_name);
    if (!bytes) {
        if (is_missing(bytes.error())) return ManifestRead{};
        return std::unexpected(std::string(manifest_name) + ": " + bytes.error().text);
    }
    if (auto manifest = parse_manifest(*bytes)) return ManifestRead{std::move(*manifest), std::nullopt};
    return ManifestRead{{}, std::move(*bytes)};
}

std::expected<BackupManifest, std::string> open_manifest(const fs::path& folder) {
    auto read = read_manifest(folder);
    if (!read) return failure_of(read);
    if (!read->damaged) return std::move(read->manifest);
    // The damaged bytes are kept before the empty manifest replaces them, so a failure there
    // leaves the old file untouched.
    if (auto kept = keep_copy(folder, "manifest.damaged", *read->damaged); !kept) return failure_of(kept);
    NORVIK_TRY(write_manifest(folder, {}));
    return BackupManifest{};
}

// One entry per line, indented two spaces, in the manifest's own iteration order; an empty
// manifest is written as "{}".
std::string manifest_text(const BackupManifest& manifest) {
    if (manifest.empty()) return "{}";
    std::string text = "{\n";
    bool first = true;
    for (const auto& [path, entry] : manifest) {
        if (!first) text += ",\n";
        first = false;
        text += "  " + json_string_text(path) + ": " + json_string_text(stored_text(entry));
    }
    text += "\n}";
    return text;
}

std::string backup_file_name(const fs::path& path) {
    // A 64-bit multiply-by-33 and XOR hash of the path's UTF-8 text, wrapping on overflow,
    // formatted as 16 lowercase hex digits before the file name: for the path "a", 5381*33 =
    // 177573, XOR 97 gives 177604, so the name is "000000000002b5c4_a".
    std::uint64_t hash = 5381;
    for (const char byte : platform::path_text(path))
        hash = (hash * 33) ^ static_cast<unsigned char>(byte);
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(digits) + "_" + platform::path_text(path.filename());
}

std::string created_record_name(const fs::path& path) { return "written_" + backup_file_name(path); }

// Only a regular file counts; a folder of that name does not stand for a copy.
bool copy_stands(const fs::path& folder, const fs::path& path) {
    return platform::entry_kind(folder / platform::to_path(backup_file_name(path))) == platform::PathKind::file;
}

std::expected<void, std::string> write_manifest(const fs::path& folder, const BackupManifest& manifest) {
    return write_bytes(folder / manifest_name, manifest_text(manifest));
}

namespace {

// The file still holds what the program recorded writing there.
bool holds_record(const fs::path& folder, const std::string& record, std::string_view bytes) {
    // An entry without a record has nothing to compare, so it never counts; an unreadable record
    // also gives false.
    if (record.empty()) return false;
    const fs::path file = folder / platform::to_path(record);
    if (platform::entry_kind(file) != platform::PathKind::file) return false;
    const auto recorded = platform::read_file(file);
    return recorded && *recorded == bytes;
}

// The created entry of a listed path; none for any other entry.
const CreatedFile* created_entry(const BackupManifest& manifest, const std::string& key) {
    const auto listed = manifest.find(key);
    return listed == manifest.end() ? nullptr : std::get_if<CreatedFile>(&listed->second);
}

// A listed path whose entry names a copy or a record outside the folder is
// taken as not listed: the entry is not the program's.
bool listed_as_copy(const BackupManifest& manifest, const std::string& key) {
    const auto listed = manifest.find(key);
    return listed != manifest.end() && std::holds_alternative<BackupCopy>(listed->second) &&
           names_are_plain(listed->second);
}

}  // namespace

std::expected<bool, std::string> backup_file(const fs::path& folder, const fs::path& path, std::string_view bytes) {
    auto manifest = manifest_in(folder);
    if (!manifest) return failure_of(manifest);
    const std::string key = platform::path_text(path);
    // A path already backed up keeps its first copy, so later calls never replace the earlier
    // bytes.
    if (listed_as_copy(*manifest, key)) return false;
    const CreatedFile* created = created_entry(*manifest, key);
    if (created && !names_are_plain(*created)) created = nullptr;
    // The file still holds the program's own last write, so there is nothing of the user's to back
    // up.
    if (created && holds_record(folder, created->record, bytes)) return false;

    const std::string copy_name = backup_file_name(path);
    // An older list's record shares the copy's name; any other file there is
    // a copy made before and stays as it is.
    const bool own_record = created && created->record == copy_name;
    // A copy file left from before is kept rather than overwritten with the current bytes.
    const bool copied_before = copy_stands(folder, path) && !own_record;
    if (!copied_before) NORVIK_TRY(write_bytes(folder / platform::to_path(copy_name), bytes));
    // The manifest is written only after the copy, so it never lists a copy that was not written;
    // a created entry for the path becomes a copy here.
    manifest->insert_or_assign(key, BackupCopy{copy_name});
    NORVIK_TRY(write_manifest(folder, *manifest));
    return !copied_before;
}

std::expected<void, std::string> note_created(const fs::path& folder, const fs::path& path,
                                              const std::vector<fs::path>& made_folders) {
    auto manifest = manifest_in(folder);
    if (!manifest) return failure_of(manifest);
    const std::string key = platform::path_text(path);
    const auto listed = manifest->find(key);
    // A path already listed with plain names keeps its entry, so an earlier copy is never turned
    // into a created file.
    if (listed != manifest->end() && names_are_plain(listed->second)) return {};
    // A copy made before the file went is its backup still.
    if (copy_stands(folder, path)) {
        manifest->insert_or_assign(key, BackupCopy{backup_file_name(path)});
        return write_manifest(folder, *manifest);
    }
    // Only the record's name is stored here; note_written writes the record's bytes.
    manifest->insert_or_assign(key, CreatedFile{created_record_name(path)});
    for (const fs::path& made : made_folders) manifest->try_emplace(platform::path_text(made), CreatedFolder{});
    return write_manifest(folder, *manifest);
}

std::expected<void, std::string> note_written(const fs::path& folder, const fs::path& path, std::string_view bytes) {
    // Reads without making the folder or repairing a damaged manifest; a damaged or missing one
    // has no created entry, so nothing is written.
    auto read = read_manifest(folder);
    if (!read) return failure_of(read);
    const CreatedFile* created = created_entry(read->manifest, platform::path_text(path));
    // Only a created file with a plain record name gets its record rewritten; an unlisted path or
    // any other entry is left alone.
    if (created == nullptr || created->record.empty() || !is_plain_name(created->record)) return {};
    return write_bytes(folder / platform::to_path(created->record), bytes);
}

}  // namespace norvik::setup
