#pragma once
// A private folder in the temporary folder (mode 0700, a fresh name) and a
// new file in it that only this user can read, write and run.

#include "platform/platform.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvik::plugins {

// A file being written, open for this process alone. Removed when destroyed
// before finish().
class NewPrivateFile {
public:
    NewPrivateFile(NewPrivateFile&& other) noexcept;
    NewPrivateFile& operator=(NewPrivateFile&&) = delete;
    NewPrivateFile(const NewPrivateFile&) = delete;
    ~NewPrivateFile();

    std::expected<void, std::string> write(std::string_view bytes);
    // Flushes the file to disk and closes it; returns its path.
    std::expected<std::filesystem::path, std::string> finish();

private:
    friend class PrivateDir;
    NewPrivateFile(std::filesystem::path path, platform::WritableFile file)
        : path_(std::move(path)), file_(std::move(file)) {}
    std::filesystem::path path_;
    platform::WritableFile file_;
    bool finished_ = false;
};

class PrivateDir {
public:
    static std::expected<PrivateDir, std::string> create(std::string_view prefix);
    PrivateDir(PrivateDir&& other) noexcept;
    PrivateDir& operator=(PrivateDir&&) = delete;
    PrivateDir(const PrivateDir&) = delete;
    ~PrivateDir();  // removes the folder and all it holds

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to a new file `name` in the folder (refused if the name
    // exists), mode 0700, flushed to disk. Returns its path.
    std::expected<std::filesystem::path, std::string> write_new_file(std::string_view name,
                                                                     std::string_view bytes) const;
    // The same file, written piece by piece.
    std::expected<NewPrivateFile, std::string> create_new_file(std::string_view name) const;

private:
    explicit PrivateDir(std::filesystem::path p) : path_(std::move(p)) {}
    std::filesystem::path path_;
};

}  // namespace norvik::plugins
