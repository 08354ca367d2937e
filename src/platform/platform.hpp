#pragma once
// The Windows operations the core performs, behind one narrow interface.
// The simulated backend (src/platform/sim) implements it on Linux against the
// machine folder named by NORVIK_MACHINE; a Win32 backend can sit beside it.
//
// Texts (registry names, program names, arguments, environment values) are UTF-8.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace norvik::platform {

// ---- errors ----------------------------------------------------------------

// A failure of the operating system: its numeric code and the full text
// "<system message> (os error <code>)".
struct OsError {
    std::uint32_t code = 0;
    std::string text;
};

template <class T>
using Result = std::expected<T, OsError>;

namespace win_error {
inline constexpr std::uint32_t file_not_found = 2;
inline constexpr std::uint32_t path_not_found = 3;
inline constexpr std::uint32_t access_denied = 5;
inline constexpr std::uint32_t invalid_handle = 6;
inline constexpr std::uint32_t not_enough_memory = 8;
inline constexpr std::uint32_t sharing_violation = 32;
inline constexpr std::uint32_t file_exists = 80;
inline constexpr std::uint32_t invalid_parameter = 87;
inline constexpr std::uint32_t dir_not_empty = 145;
inline constexpr std::uint32_t already_exists = 183;
inline constexpr std::uint32_t no_more_items = 259;
inline constexpr std::uint32_t key_deleted = 1018;
inline constexpr std::uint32_t timeout = 1460;
}  // namespace win_error

// The system's message for a Windows error code, without the code suffix.
std::string system_message(std::uint32_t code);
// OsError for a Windows error code.
OsError os_error(std::uint32_t code);
// OsError for a host error (std::filesystem and the like): the host's
// message and code in the same "<message> (os error <code>)" form.
OsError os_error(const std::error_code& ec);

// ---- owned handles -----------------------------------------------------------

// A handle of an open object that this process owns (a file descriptor here,
// a kernel handle on Windows), closed once: when destroyed, reset or closed.
// Move-only; a moved-from, released or closed one holds none. A value the
// system never gives an open object (below 0 here; 0 or below on Windows,
// where -1 is the current process's pseudo-handle) holds none either and is
// never closed.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(std::intptr_t value) noexcept : value_(value) {}
    OwnedHandle(OwnedHandle&& other) noexcept : value_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.release();
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }

    std::intptr_t get() const noexcept { return value_; }
    bool valid() const noexcept;
    // Gives the handle up without closing it.
    std::intptr_t release() noexcept { return std::exchange(value_, -1); }
    // Closes the handle, if any; a failure to close is not reported.
    void reset() noexcept;
    // Closes the handle now (close; CloseHandle), reporting a failure to
    // close; fails when it holds none.
    [[nodiscard]] Result<void> close();

private:
    std::intptr_t value_ = -1;
};

// ---- registry --------------------------------------------------------------

enum class Hive { current_user, local_machine };

namespace key_access {
inline constexpr std::uint32_t query_value = 0x0001;
inline constexpr std::uint32_t set_value = 0x0002;
inline constexpr std::uint32_t create_sub_key = 0x0004;
inline constexpr std::uint32_t enumerate_sub_keys = 0x0008;
inline constexpr std::uint32_t read = 0x20019;
inline constexpr std::uint32_t write = 0x20006;
inline constexpr std::uint32_t all_access = 0xF003F;
}  // namespace key_access

namespace reg_type {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t sz = 1;
inline constexpr std::uint32_t expand_sz = 2;
inline constexpr std::uint32_t binary = 3;
inline constexpr std::uint32_t dword = 4;
inline constexpr std::uint32_t dword_big_endian = 5;
inline constexpr std::uint32_t multi_sz = 7;
inline constexpr std::uint32_t qword = 11;
}  // namespace reg_type

// A value's registry type and raw data bytes (REG_SZ: UTF-16LE with its NUL).
struct RegValue {
    std::uint32_t type = reg_type::none;
    std::vector<std::uint8_t> data;
};

// An open registry key; closed when destroyed.
class RegKey {
public:
    struct Impl;
    explicit RegKey(std::unique_ptr<Impl> impl);
    RegKey(RegKey&&) noexcept;
    RegKey& operator=(RegKey&&) noexcept;
    ~RegKey();
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// RegOpenKeyExW: 2 when the key is missing, 5 when the access is not allowed.
[[nodiscard]] Result<RegKey> reg_open(Hive hive, std::string_view subkey, std::uint32_t access);
[[nodiscard]] Result<RegKey> reg_open(const RegKey& parent, std::string_view subkey, std::uint32_t access);
// RegCreateKeyExW (non-volatile, default security): creates missing keys.
[[nodiscard]] Result<RegKey> reg_create(Hive hive, std::string_view subkey, std::uint32_t access);
[[nodiscard]] Result<RegKey> reg_create(const RegKey& parent, std::string_view subkey, std::uint32_t access);
// RegQueryValueExW: type and bytes; 2 when the value is missing.
[[nodiscard]] Result<RegValue> reg_query(const RegKey& key, std::string_view name);
// RegSetValueExW.
[[nodiscard]] Result<void> reg_set(const RegKey& key, std::string_view name, const RegValue& value);
// RegDeleteValueW.
[[nodiscard]] Result<void> reg_delete_value(const RegKey& key, std::string_view name);
// RegDeleteKeyW: only a key without subkeys can be deleted.
[[nodiscard]] Result<void> reg_delete_key(const RegKey& parent, std::string_view subkey);
// RegEnumKeyExW: the name of the subkey at an index; 259 past the last.
[[nodiscard]] Result<std::string> reg_enum_key(const RegKey& key, std::uint32_t index);

// How many subkeys and values a key holds.
struct RegKeyInfo {
    std::uint32_t subkeys = 0;
    std::uint32_t values = 0;
};
// RegOpenKeyExW with KEY_READ + RegQueryInfoKeyW: 2 when the key is missing.
[[nodiscard]] Result<RegKeyInfo> reg_query_info(Hive hive, std::string_view subkey);

// ---- known folders and environment ----------------------------------------

enum class KnownFolder { roaming_app_data, documents };

// SHGetKnownFolderPath.
[[nodiscard]] Result<std::filesystem::path> known_folder(KnownFolder folder);
// An environment variable of the machine; absent when not set.
[[nodiscard]] std::optional<std::string> env_var(std::string_view name);
// A path from text as the system holds it, and back.
std::filesystem::path to_path(std::string_view text);
std::string path_text(const std::filesystem::path& path);

// ---- processes ---------------------------------------------------------------

// Raw outcome of a tool run; the bytes are as the tool wrote them.
struct ToolRun {
    std::uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs a program without a console window and waits for it: standard input
// is the null device, standard output and error are read concurrently to
// their end. A bare name is searched in the machine's Path folders (with and
// without ".exe"); every argument reaches the program as one argument. On
// Windows a bare name is the tool of that name in the system folder
// (GetSystemDirectoryW) and nothing is searched: not the program's folder,
// the current folder or Path.
[[nodiscard]] Result<ToolRun> run_tool(std::string_view program, std::span<const std::string> args);
// The file run_tool starts for a program: on Windows, for a bare name, the
// file of that name (".exe" added) in the system folder, whether or not it
// is there; on the simulated machine the program its Path search finds, and
// file_not_found when there is none.
[[nodiscard]] Result<std::filesystem::path> tool_path(std::string_view program);

// The overall time limit of a run_tool or run_tool_raw run. A tool still
// running at the limit is ended (with what it started, where the system
// allows), and the run fails with code 1460 (win_error::timeout) and
// tool_timeout_error's text. The simulated machine's
// {"faults": {"tool_time_limit_ms": N}} in machine.json shortens it for tests.
inline constexpr std::chrono::milliseconds default_tool_time_limit{60000};
OsError tool_timeout_error(std::string_view program, std::chrono::milliseconds limit);
// run_tool with a limit of the caller's.
[[nodiscard]] Result<ToolRun> run_tool_within(std::string_view program, std::span<const std::string> args,
                                              std::chrono::milliseconds limit);
// Ends every tool that a run_tool or run_tool_raw run waits on, with what it
// started, and makes every later run fail at once without starting its tool:
// those runs fail with code 1223 (ERROR_CANCELLED) and tool_cancelled_error's
// text. For a program that is closing; it is never undone.
void cancel_tool_runs();
OsError tool_cancelled_error(std::string_view program);

// The tool runs of one command (a page command, the start-up hook) on the
// thread that made the scope. Once a run of a tool has reached its time
// limit, the scope's later runs of that tool (its name in any letter case)
// fail at once with the same error, so that a command with a hung tool waits
// about one limit, not one per run. A scope made inside another is part of
// it; outside every scope each run has its own limit.
class ToolRunScope {
public:
    ToolRunScope();
    ~ToolRunScope();
    ToolRunScope(const ToolRunScope&) = delete;
    ToolRunScope& operator=(const ToolRunScope&) = delete;
};

// What a console tool printed, as UTF-8. Windows' tools print in the
// console's OEM code page (GetOEMCP: 437, 850, 932, ...), decoded from it
// there; the simulated machine's tools print UTF-8 (a byte that is not
// becomes U+FFFD).
std::string tool_output_text(std::string_view bytes);

// The read end of a child's standard output. Closed when destroyed.
class OutputStream {
public:
    explicit OutputStream(OwnedHandle pipe) : pipe_(std::move(pipe)) {}
    // Up to buffer.size() bytes; 0 at the end of the stream.
    [[nodiscard]] Result<std::size_t> read(std::span<char> buffer);

private:
    OwnedHandle pipe_;
};

// A long-lived child process. Destroying it closes the handle; the process
// goes on running. It holds the process id here and the process handle on
// Windows; a value of 0 or below (-1 is Windows' current-process
// pseudo-handle) holds no process and is never waited on or terminated.
class ChildProcess {
public:
    explicit ChildProcess(std::intptr_t pid);
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();
    // WaitForSingleObject with no wait: has the process ended?
    bool has_exited();
    // TerminateProcess; failures (already ended) are ignored.
    void terminate(std::uint32_t exit_code);

private:
    std::intptr_t pid_ = -1;
    bool reaped_ = false;
};

struct SpawnedChild {
    ChildProcess process;
    OutputStream output;
};

// Starts a program (a full path) hidden, with standard output piped to the
// caller, standard error to the null device and standard input inherited.
[[nodiscard]] Result<SpawnedChild> spawn_with_output(const std::filesystem::path& program,
                                       std::span<const std::string> args);

// The running executable's own file.
[[nodiscard]] Result<std::filesystem::path> executable_path();
// Folder of the running executable (the program's resource folder).
[[nodiscard]] Result<std::filesystem::path> executable_dir();

// ---- memory and timer ---------------------------------------------------------

// GlobalMemoryStatusEx.
struct MemoryStatus {
    std::uint64_t total_phys = 0;
    std::uint64_t avail_phys = 0;
};
[[nodiscard]] Result<MemoryStatus> memory_status();

// OpenProcessToken + LookupPrivilegeValueW + AdjustTokenPrivileges for
// "SeProfileSingleProcessPrivilege"; false when one of the calls failed.
bool enable_profile_privilege();
// NtSetSystemInformation(SystemMemoryListInformation, MemoryPurgeStandbyList);
// the result is ignored, as the caller ignores it.
void purge_standby_list();
// timeBeginPeriod / timeEndPeriod.
void timer_begin_period(std::uint32_t ms);
void timer_end_period(std::uint32_t ms);

// ---- file-system facts --------------------------------------------------------

// A symbolic link or junction (a name-surrogate reparse point), not followed.
bool is_link(const std::filesystem::path& path);
// The root folder of a drive letter ("R:\" on Windows).
std::filesystem::path drive_root(char letter);
// The volume label of the drive at a letter (GetVolumeInformationW on its
// root); fails when no volume is mounted there. The simulated machine gives
// an attached RAM disk's label, and "" for its other drives.
[[nodiscard]] Result<std::string> volume_label(char letter);
// The absolute path with every link and junction on the way followed
// (GetFinalPathNameByHandleW); fails when the path leads nowhere.
[[nodiscard]] Result<std::filesystem::path> resolved_path(const std::filesystem::path& path);
// The two paths lead to the same file or folder, links followed (the volume
// and file index of each); false when either leads nowhere.
bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// What stands at a path. `unreadable`: something may stand there, but its
// facts cannot be read (access denied, say). A path with a NUL inside names
// nothing (the system would cut it short there).
enum class PathKind { none, file, folder, link, other, unreadable };
// The entry itself, a link not followed.
PathKind entry_kind(const std::filesystem::path& path);
// What the path leads to, links followed: a link that leads nowhere is none.
PathKind target_kind(const std::filesystem::path& path);
// Something stands there and its facts can be read.
inline bool is_present(PathKind kind) { return kind != PathKind::none && kind != PathKind::unreadable; }

// Creates a folder and the missing folders above it (CreateDirectoryW for
// each); succeeds when the folder is there already, fails when a file stands
// in the way.
[[nodiscard]] Result<void> create_folders(const std::filesystem::path& folder);

// A new folder that only its owner may use, in the system's folder for
// temporary files, named PREFIX- and a unique ending (mkdtemp, mode 0700;
// CreateDirectoryW in the user's own temporary folder on Windows).
[[nodiscard]] Result<std::filesystem::path> create_private_folder(std::string_view prefix);

// ---- durable writes -------------------------------------------------------------

// A file created or truncated for writing (CreateFileW with sharing for read,
// write and delete, so it can be renamed while open). Closed when destroyed.
class WritableFile {
public:
    [[nodiscard]] static Result<WritableFile> create(const std::filesystem::path& path);
    // A new file only its owner may read, write and run (mode 0700 whatever
    // the umask here; the user's own folders keep others out on Windows).
    // Fails when anything, a link included, stands at the path (O_EXCL |
    // O_NOFOLLOW; CREATE_NEW); nothing is left behind on failure.
    [[nodiscard]] static Result<WritableFile> create_private(const std::filesystem::path& path);
    // WriteFile until every byte is written.
    [[nodiscard]] Result<void> write(std::string_view bytes);
    // FlushFileBuffers: the data written so far is on the disk.
    [[nodiscard]] Result<void> flush();
    // Closes the file now (CloseHandle), reporting a failure to close.
    [[nodiscard]] Result<void> close() { return file_.close(); }

private:
    explicit WritableFile(OwnedHandle file) : file_(std::move(file)) {}
    OwnedHandle file_;
};

// Makes the folder's entries durable, a rename into it included
// (FlushFileBuffers on the folder's handle).
[[nodiscard]] Result<void> flush_folder(const std::filesystem::path& folder);

// ---- file work ---------------------------------------------------------------------

// The whole file (CreateFileW + ReadFile). 2 when it is missing; a folder is
// not a file and fails.
[[nodiscard]] Result<std::string> read_file(const std::filesystem::path& path);

// Replaces `target` with `bytes` so that after a crash it holds either its
// old or its new bytes: writes a temporary sibling of this call's own (a
// unique name, so two writers never share one), flushes it, renames it over
// the target (MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH) and flushes the folder. On failure the temporary
// file is removed and the target is as it was.
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes);

// Copies a file's bytes to `to`, which is created or replaced (CopyFileW).
[[nodiscard]] Result<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file, or a link as itself (DeleteFileW / RemoveDirectoryW on a
// junction); 2 when it is missing.
[[nodiscard]] Result<void> remove_file(const std::filesystem::path& path);

// The file a path leads to is read-only (FILE_ATTRIBUTE_READONLY; here a
// readable file without any write bit, which stops root too). Links are followed;
// false when nothing can be read there.
bool is_read_only(const std::filesystem::path& path);

// replace_file for a file that others own and link to: a link at `target` is
// followed and the file it leads to is replaced (the link stays), and the
// new file keeps the old one's attributes (the mode here; hidden, system,
// archive and read-only on Windows). A read-only file is replaced too and
// stays read-only: callers that must not write one ask is_read_only first.
// A missing target is created as by replace_file.
[[nodiscard]] Result<void> replace_keeping(const std::filesystem::path& target, std::string_view bytes);

// Removes a folder only while it is empty (RemoveDirectoryW); 145 when it
// holds anything; a link is not a folder and stays.
[[nodiscard]] Result<void> remove_empty_folder(const std::filesystem::path& folder);

// Renames a file or folder; fails when `to` exists (MoveFileExW without
// flags).
[[nodiscard]] Result<void> rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive lock between processes, held on a lock file (created when
// missing, never removed) until the FileLock is destroyed. `acquire` waits
// for the lock (LockFileEx; flock here).
class FileLock {
public:
    [[nodiscard]] static Result<FileLock> acquire(const std::filesystem::path& lock_file);

private:
    explicit FileLock(OwnedHandle file) : file_(std::move(file)) {}
    OwnedHandle file_;  // closing it releases the lock
};

// ---- folder trees through open handles -------------------------------------------

// Bytes of every file below a folder. Each folder is opened relative to its
// parent's open handle, never through a link (a link counts 0, its listing
// size), so the walk is whole at any depth and linear in the entries. Fails
// when the folder itself cannot be opened (a link at the folder's own name
// is not followed either: the caller resolves a link it means to measure);
// entries that cannot be read are left out.
[[nodiscard]] Result<std::uint64_t> tree_size(const std::filesystem::path& folder);

// Removes everything below a folder through open handles relative to their
// parent: a link is removed as a link and never entered, even when a folder
// is swapped for a link during the walk. The folder itself is removed too
// unless `keep_folder`; a link at the folder's own name is removed as itself
// then, and with `keep_folder` it fails as a folder that cannot be opened.
// Goes on past entries that cannot be removed and returns the first failure.
[[nodiscard]] Result<void> remove_tree(const std::filesystem::path& folder, bool keep_folder);

// Runs a program like run_tool, with `command_line` as the text that follows
// the program's quoted path on its command line, passed unchanged (cmd reads
// its command line its own way).
[[nodiscard]] Result<ToolRun> run_tool_raw(std::string_view program, std::string_view command_line);

// ---- folder listing -------------------------------------------------------------

// One entry as a folder listing reports it (FindFirstFileExW/FindNextFileW):
// a symbolic link or junction is reported as a link, with the listing's own
// size for it (0), never as what it points to.
struct FolderEntry {
    enum class Kind { file, folder, link, other };
    std::filesystem::path name;
    Kind kind = Kind::other;
    std::uint64_t size = 0;  // a file's bytes; 0 for folders and links
};

// The entries of a folder (the folder itself may be reached through a link).
// An entry whose facts cannot be read is left out.
[[nodiscard]] Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);

}  // namespace norvik::platform
