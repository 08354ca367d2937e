/*
 * Makes a directory link from a link path to a target. On Windows it creates an empty folder and
 * writes a mount-point reparse buffer onto it. If either step fails the folder is removed, and
 * only the not-supported error is turned into a record in the machine's junctions.json; any other
 * error is returned. Elsewhere a directory symlink is made and the machine is not used.
 */
#include "junction.hpp"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "platform/platform.hpp"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>
#endif

namespace norvik::winsim {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

constexpr DWORD mount_point_tag = 0xA0000003;
constexpr DWORD not_supported = 50;

// The mount-point form of a reparse buffer: tag, data length, reserved, then
// substitute name offset/length and print name offset/length, then the path
// buffer holding "\??\TARGET" and "TARGET", each ending in NUL.
std::vector<std::uint8_t> mount_point_buffer(const std::wstring& target) {
    const std::wstring substitute = L"\\??\\" + target;
    const auto bytes = [](const std::wstring& s) { return static_cast<WORD>(s.size() * sizeof(wchar_t)); };
    const WORD sub_len = bytes(substitute);
    const WORD print_len = bytes(target);
    // The path buffer holds both names plus one NUL after each, hence the two extra wide
    // characters.
    const WORD path_len = static_cast<WORD>(sub_len + print_len + 2 * sizeof(wchar_t));
    const WORD data_len = static_cast<WORD>(4 * sizeof(WORD) + path_len);
    std::vector<std::uint8_t> buffer(8 + data_len, 0);
    const auto put_word = [&](std::size_t at, WORD value) { std::memcpy(buffer.data() + at, &value, sizeof value); };
    std::memcpy(buffer.data(), &mount_point_tag, sizeof mount_point_tag);
    put_word(4, data_len);
    put_word(8, 0);
    put_word(10, sub_len);
    // The print name starts just past the substitute name and its NUL; the zero-filled buffer
    // supplies both NULs.
    put_word(12, static_cast<WORD>(sub_len + sizeof(wchar_t)));
    put_word(14, print_len);
    std::memcpy(buffer.data() + 16, substitute.data(), sub_len);
    std::memcpy(buffer.data() + 16 + sub_len + sizeof(wchar_t), target.data(), print_len);
    return buffer;
}

std::string message(DWORD code) { return platform::system_message(code); }

}  // namespace

std::expected<void, std::string> make_junction(const sim::Machine& machine, const std::string& link,
                                               const std::string& target) {
    const fs::path link_path = platform::to_path(link);
    // CreateDirectoryW fails if anything already exists at the link path, so an existing folder is
    // never turned into a junction.
    if (!CreateDirectoryW(link_path.c_str(), nullptr)) return std::unexpected(message(GetLastError()));
    HANDLE folder = CreateFileW(link_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // An error of 0 here, left unchanged below, means both the open and the reparse write
    // succeeded.
    DWORD error = folder == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (folder != INVALID_HANDLE_VALUE) {
        std::vector<std::uint8_t> buffer = mount_point_buffer(platform::to_path(target).wstring());
        DWORD returned = 0;
        if (!DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                             nullptr, 0, &returned, nullptr))
            error = GetLastError();
        CloseHandle(folder);
    }
    if (error == 0) return {};
    // The empty folder made above is removed on either failure, before the error is returned or
    // recorded.
    RemoveDirectoryW(link_path.c_str());
    if (error != not_supported) return std::unexpected(message(error));
    const auto stored = machine.update("junctions.json", [&](nlohmann::json& junctions) {
        if (!junctions.is_object()) junctions = nlohmann::json::object();
        // The link text as given is the key, so a second request for the same link replaces its
        // target.
        junctions[link] = target;
    });
    if (!stored) return std::unexpected(stored.error().text);
    return {};
}

#else

std::expected<void, std::string> make_junction(const sim::Machine&, const std::string& link,
                                               const std::string& target) {
    std::error_code ec;
    // The target does not have to exist; an existing link path fails with the system's message.
    fs::create_directory_symlink(fs::path(target), fs::path(link), ec);
    if (ec) return std::unexpected(ec.message());
    return {};
}

#endif

}  // namespace norvik::winsim
