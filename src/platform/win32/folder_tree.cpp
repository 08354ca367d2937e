// Folder trees through open handles: each entry is opened relative to its
// parent's handle (NtOpenFile with a root directory) with
// FILE_OPEN_REPARSE_POINT, so a link is never followed: what was opened is
// checked on the handle itself, a link is removed as a link, and a folder
// swapped for a link during the walk is never entered.
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

#include <winternl.h>

#include <vector>

namespace norvik::platform {

namespace {

using win32::Handle;

constexpr ULONG open_directory = 0x00000001;           // FILE_DIRECTORY_FILE
constexpr ULONG open_synchronous = 0x00000020;         // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG open_non_directory = 0x00000040;       // FILE_NON_DIRECTORY_FILE
constexpr ULONG open_for_backup = 0x00004000;          // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG open_reparse_point = 0x00200000;       // FILE_OPEN_REPARSE_POINT
constexpr ULONG case_insensitive = 0x00000040;         // OBJ_CASE_INSENSITIVE
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

using NtOpenFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, ULONG, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(LONG);

struct NtCalls {
    NtOpenFileFn open = nullptr;
    StatusToErrorFn to_error = nullptr;
};

const NtCalls& nt() {
    static const NtCalls calls = [] {
        NtCalls found;
        if (const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
            found.open = reinterpret_cast<NtOpenFileFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtOpenFile")));
            found.to_error = reinterpret_cast<StatusToErrorFn>(
                reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
        }
        return found;
    }();
    return calls;
}

struct Entry {
    std::wstring name;
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

bool is_reparse(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool is_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

Result<Handle> open_relative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG options) {
    const NtCalls& calls = nt();
    if (calls.open == nullptr || calls.to_error == nullptr) return std::unexpected(os_error(ERROR_CALL_NOT_IMPLEMENTED));
    UNICODE_STRING text{};
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = parent;
    attributes.ObjectName = &text;
    attributes.Attributes = case_insensitive;
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    const LONG result = calls.open(&opened, access | SYNCHRONIZE, &attributes, &status, share_all,
                                   options | open_synchronous | open_reparse_point | open_for_backup);
    if (result < 0) return std::unexpected(os_error(calls.to_error(result)));
    return Handle(opened);
}

// The entries of an open folder, "." and ".." left out.
Result<std::vector<Entry>> entries_of(HANDLE folder) {
    std::vector<Entry> entries;
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_NO_MORE_FILES) return entries;
            return std::unexpected(os_error(error));
        }
        kind = FileFullDirectoryInfo;
        std::size_t offset = 0;
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + offset);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                entries.push_back(Entry{std::move(name), info->FileAttributes,
                                        static_cast<std::uint64_t>(info->EndOfFile.QuadPart)});
            }
            if (info->NextEntryOffset == 0) break;
            offset += info->NextEntryOffset;
        }
    }
}

// The attributes of what a handle holds, not of what its name now names.
Result<DWORD> attributes_of(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
        return std::unexpected(win32::last_error());
    }
    return info.FileAttributes;
}

Result<void> delete_open(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
        return std::unexpected(win32::last_error());
    }
    return {};
}

std::uint64_t size_below(HANDLE folder) {
    auto entries = entries_of(folder);
    if (!entries) return 0;
    std::uint64_t total = 0;
    for (const Entry& entry : *entries) {
        if (is_reparse(entry.attributes)) continue;  // a link counts 0
        if (!is_folder(entry.attributes)) {
            total += entry.size;
            continue;
        }
        auto child = open_relative(folder, entry.name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, open_directory);
        if (!child) continue;
        auto attributes = attributes_of(child->get());
        if (!attributes || is_reparse(*attributes)) continue;
        total += size_below(child->get());
    }
    return total;
}

void keep_first(Result<void>& first, Result<void> next) {
    if (first && !next) first = std::move(next);
}

Result<void> empty_folder(HANDLE folder);

// One entry removed: a link or file as itself, a real folder emptied first.
Result<void> remove_entry(HANDLE parent, const Entry& entry) {
    const bool folder = is_folder(entry.attributes) && !is_reparse(entry.attributes);
    const ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | (folder ? FILE_LIST_DIRECTORY : 0);
    auto opened = open_relative(parent, entry.name, access, folder ? open_directory : 0);
    if (!opened) return failure_of(opened);
    auto attributes = attributes_of(opened->get());
    if (!attributes) return failure_of(attributes);
    if (is_folder(*attributes) && !is_reparse(*attributes)) {
        NORVIK_TRY(empty_folder(opened->get()));
    }
    return delete_open(opened->get());
}

Result<void> empty_folder(HANDLE folder) {
    auto entries = entries_of(folder);
    if (!entries) return failure_of(entries);
    Result<void> first;
    for (const Entry& entry : *entries) keep_first(first, remove_entry(folder, entry));
    return first;
}

// The top folder is reached through a link unless `as_itself`.
Result<Handle> open_top(const std::filesystem::path& folder, DWORD access, bool as_itself = false) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (as_itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    Handle handle(::CreateFileW(folder.c_str(), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) return std::unexpected(win32::last_error());
    auto attributes = attributes_of(handle.get());
    if (!attributes) return failure_of(attributes);
    if (!is_folder(*attributes) && !(as_itself && is_reparse(*attributes))) {
        return std::unexpected(os_error(ERROR_DIRECTORY));
    }
    return handle;
}

}  // namespace

Result<std::uint64_t> tree_size(const std::filesystem::path& folder) {
    auto top = open_top(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
    if (!top) return failure_of(top);
    return size_below(top->get());
}

// The top folder is opened as itself: a top link that goes is removed as a
// link, and a kept top folder that is a link is refused (1921, as a name
// that cannot be resolved), so its target is never emptied through it, even
// when the folder was swapped for a junction after the caller looked.
Result<void> remove_tree(const std::filesystem::path& folder, bool keep_folder) {
    auto top = open_top(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | (keep_folder ? 0 : DELETE), true);
    if (!top) return failure_of(top);
    auto attributes = attributes_of(top->get());
    if (attributes && is_reparse(*attributes)) {
        if (keep_folder) return std::unexpected(os_error(ERROR_CANT_RESOLVE_FILENAME));
        return delete_open(top->get());
    }
    Result<void> first = empty_folder(top->get());
    if (!keep_folder) keep_first(first, delete_open(top->get()));
    return first;
}

}  // namespace norvik::platform
