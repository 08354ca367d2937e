#pragma once
// The backup folder of the game's files: first copies of each file before
// the program rewrote it, listed in manifest.json (file path -> copy name).
// A file the program created, as nothing stood at its path before its first
// edit, is listed as "created:" and the name of a record of the bytes the
// program last wrote there, so that a restore removes it only while it holds
// them; a folder made for such a file is listed as created_folder_entry.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::setup {

// Keys are the backed-up files' path texts, ordered by their bytes.
using BackupManifest = std::map<std::string, std::string>;

// The folder "backup" in the data folder.
std::filesystem::path backup_dir();

// manifest.json of the folder; empty when missing, unreadable or not an
// object of strings.
BackupManifest load_manifest(const std::filesystem::path& folder);
// The manifest's file layout: one entry per line, two blanks of indent,
// "{}" when empty, no final line ending.
std::string manifest_text(const BackupManifest& manifest);
// A JSON string literal: '"' and '\' escaped, control characters as
// \b \t \n \f \r or \u00xx, everything else as it is.
std::string json_string(std::string_view text);

// 16 hex digits of a djb2-xor hash of the path text, "_", the file name.
std::string backup_file_name(const std::filesystem::path& path);

inline constexpr std::string_view created_prefix = "created:";
inline constexpr std::string_view created_folder_entry = "created folder";

// The record name of a created entry; none for a copy name (or a folder).
std::optional<std::string> created_record(std::string_view copy);

// Writes the whole manifest into the folder (a durable replace).
[[nodiscard]] std::expected<void, std::string> write_manifest(const std::filesystem::path& folder,
                                                const BackupManifest& manifest);

// Copies the file into the folder (flushed before the manifest names it)
// unless the manifest lists it already. A file listed as created whose bytes
// are no longer the ones the program wrote belongs to another program now
// and is backed up like any other. true: copied now; false: listed before;
// or the operating-system error text.
[[nodiscard]] std::expected<bool, std::string> backup_file(const std::filesystem::path& folder,
                                             const std::filesystem::path& path);

// Lists a file the program is about to create as created, with the folders
// it makes for it (`made_folders`), unless the manifest lists it already.
[[nodiscard]] std::expected<void, std::string> note_created(const std::filesystem::path& folder,
                                              const std::filesystem::path& path,
                                              const std::vector<std::filesystem::path>& made_folders);

// Before the program writes `bytes` to a file listed as created: records
// them as its bytes. Does nothing for other files.
[[nodiscard]] std::expected<void, std::string> note_written(const std::filesystem::path& folder,
                                              const std::filesystem::path& path, std::string_view bytes);

}  // namespace norvik::setup
