#pragma once
// The backup folder of the game's files: first copies of each file before
// the program rewrote it, listed in manifest.json (file path -> copy name).
// A file the program created, as nothing stood at its path before its first
// edit, is listed as "created:" and the name of a record of the bytes the
// program last wrote there, so that a restore removes it only while it holds
// them; a folder made for such a file is listed as created_folder_text.
//
// A copy in the folder is never replaced: a file whose copy stands there is
// backed up by that copy, listed or not. A manifest that does not parse is
// kept in a copy of its own and rebuilt; one that cannot be read stops the
// caller.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvik::setup {

// A first copy of the file, by its name in the backup folder.
struct BackupCopy {
    std::string name;
    bool operator==(const BackupCopy&) const = default;
};
// A file the program created; `record` names the copy of the bytes it last
// wrote there (empty: an older list's entry, without a record).
struct CreatedFile {
    std::string record;
    bool operator==(const CreatedFile&) const = default;
};
// A folder the program made for a created file.
struct CreatedFolder {
    bool operator==(const CreatedFolder&) const = default;
};
using ManifestEntry = std::variant<BackupCopy, CreatedFile, CreatedFolder>;

// Keys are the listed paths' texts, ordered by their bytes.
using BackupManifest = std::map<std::string, ManifestEntry>;

inline constexpr std::string_view created_prefix = "created:";
inline constexpr std::string_view created_folder_text = "created folder";

// The stored value's meaning, and back; every stored text reads as one entry.
ManifestEntry entry_of(std::string_view stored);
std::string stored_text(const ManifestEntry& entry);

// A name that stays inside the backup folder: one plain component.
bool is_plain_name(std::string_view name);
// The names of the entry all are plain (a folder marker has none).
bool names_are_plain(const ManifestEntry& entry);

// The folder "backup" in the data folder.
std::filesystem::path backup_dir();

// manifest.json as found: its entries, or the bytes of one that does not
// parse (not UTF-8, not JSON, not an object of strings, anything after it).
struct ManifestRead {
    BackupManifest manifest;
    std::optional<std::string> damaged;
};
// A missing manifest reads as empty; one that is there but cannot be read
// gives "manifest.json: " and the operating-system error text.
[[nodiscard]] std::expected<ManifestRead, std::string> read_manifest(const std::filesystem::path& folder);
// read_manifest for a change: a damaged manifest's bytes are first kept in
// manifest.damaged-N.json (N the first free number) and the manifest is
// rewritten empty; the copies it listed are found again by their names.
[[nodiscard]] std::expected<BackupManifest, std::string> open_manifest(const std::filesystem::path& folder);

// The manifest's file layout: one entry per line, two blanks of indent,
// "{}" when empty, no final line ending.
std::string manifest_text(const BackupManifest& manifest);

// 16 hex digits of a djb2-xor hash of the path text, "_", the file name.
std::string backup_file_name(const std::filesystem::path& path);

// The name of the record of what the program wrote to a file it created
// ("written_" and the copy's name; older lists used the copy's name itself).
std::string created_record_name(const std::filesystem::path& path);

// The copy of `path` that stands in the folder under its name: a plain file,
// not a link.
bool copy_stands(const std::filesystem::path& folder, const std::filesystem::path& path);

// Writes the whole manifest into the folder (a durable replace).
[[nodiscard]] std::expected<void, std::string> write_manifest(const std::filesystem::path& folder,
                                                              const BackupManifest& manifest);

// Backs up the file, whose bytes the caller has read, unless the manifest
// lists it or its copy stands in the folder already (then listed now). A
// file listed as created whose bytes are no longer the ones the program
// wrote belongs to another program now and is backed up like any other.
// true: copied now; false: backed up before; or the error text.
[[nodiscard]] std::expected<bool, std::string> backup_file(const std::filesystem::path& folder,
                                                           const std::filesystem::path& path,
                                                           std::string_view bytes);

// Lists a file the program is about to create as created, with the folders
// it makes for it (`made_folders`), unless the manifest lists it already.
[[nodiscard]] std::expected<void, std::string> note_created(const std::filesystem::path& folder,
                                                            const std::filesystem::path& path,
                                                            const std::vector<std::filesystem::path>& made_folders);

// Before the program writes `bytes` to a file listed as created: records
// them as its bytes. Does nothing for other files.
[[nodiscard]] std::expected<void, std::string> note_written(const std::filesystem::path& folder,
                                                            const std::filesystem::path& path,
                                                            std::string_view bytes);

}  // namespace norvik::setup
