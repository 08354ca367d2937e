// File work, errors, folders and facts against the real Win32 calls.
#include "platform/platform.hpp"
#include "platform/win32/win32.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <cerrno>

namespace {

namespace platform = norvik::platform;
namespace fs = std::filesystem;
using norvik::test::fresh_folder;

// Opens an existing file for reading with the given share mode, so a test can hold a target open
// while the platform code works on it. The caller closes the handle, and a failed open gives
// INVALID_HANDLE_VALUE.
HANDLE open_with_share(const fs::path& path, DWORD share) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns the folder's entry names as UTF-8, sorted so tests can compare them with a sorted
// expected vector. A failed listing comes back as a single "listing failed: ..." name, so the
// comparison fails and shows the error text instead of aborting.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    const auto entries = platform::list_folder(folder);
    if (!entries) return {"listing failed: " + entries.error().text};
    for (const auto& entry : *entries) names.push_back(platform::path_text(entry.name));
    // Sorting removes any dependence on the order in which list_folder returns entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Under Wine 8 a target held open by another handle cannot be replaced,
// whatever its sharing (Windows 10 can, through the POSIX-semantics rename,
// when the holder shares delete): the replace fails whole and cleanly.
TEST(Win32FileWork, ReplaceOfAnOpenTargetFailsCleanlyAndWorksOnceClosed) {
    const fs::path folder = fresh_folder("replace open");
    const fs::path target = folder / platform::to_path("settings \xc3\xb8.xml");
    // Runs the scenario twice: once with a reader that shares only reading, and once with one that
    // shares reading, writing and deleting. The rename's outcome may depend on the holder's
    // sharing.
    for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        // Each round starts from "old", so a failed replace has a known content to leave behind.
        // In the second round this also overwrites the previous round's bytes.
        ASSERT_TRUE(platform::replace_file(target, "old"));
        const HANDLE reader = open_with_share(target, share);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        // While the reader is open the replace may succeed or fail, so only the failure path is
        // checked below.
        const auto replaced = platform::replace_file(target, "new");
        if (!replaced) {
            // A failed replace must report one of these two codes and leave the old content whole.
            EXPECT_TRUE(replaced.error().code == platform::win_error::access_denied ||
                        replaced.error().code == platform::win_error::sharing_violation)
                << replaced.error().text;
            EXPECT_EQ(platform::read_file(target).value_or("unreadable"), "old");
        }
        ::CloseHandle(reader);
        // This is checked after the handle is closed, whatever the replace did. With the target as
        // the only entry, no temporary file from the attempt is left.
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings \xc3\xb8.xml"}) << "no temporary is left";
        // The explicit length 11 keeps the embedded NUL and the CR LF in the string, so the check
        // covers bytes that a C-string constructor would cut at the NUL.
        const std::string bytes("new\0bytes\r\n", 11);
        const auto closed = platform::replace_file(target, bytes);
        ASSERT_TRUE(closed) << closed.error().text;
        EXPECT_EQ(platform::read_file(target).value_or("unreadable"), bytes);
    }
}

// A replace removes the temporary siblings that writers which are gone left
// behind (a crash between write and rename), and nothing else: not the
// sibling of a writer still running, not this process's own, not another
// file's.
TEST(Win32FileWork, ReplaceRemovesOnlySiblingsOfEndedWriters) {
    const fs::path folder = fresh_folder("stale siblings");
    const fs::path target = folder / L"settings.xml";
    ASSERT_TRUE(platform::replace_file(target, "old"));

    // Starts this test program again as a child in "wait" mode, so there is a live process whose
    // id can name a sibling. The path is quoted because it may contain spaces, and CreateProcessW
    // needs a writable command line, hence line.data().
    std::wstring line = L"\"" + norvik::test::self_program().native() + L"\" --child wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION live{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &live));
    // This name has the target's prefix and an id of no running process, which makes it the one
    // sibling the replace should delete.
    const std::string ended = "settings.xml.4294967292.0.tmp";  // no process has that id
    // These names must survive. One belongs to another file, one is the target itself, one carries
    // this process's id and one the running child's id. One has an id field that is not a number,
    // and one has a different suffix.
    std::vector<std::string> kept{
        "other.xml.4294967292.0.tmp",
        "settings.xml",
        "settings.xml." + std::to_string(::GetCurrentProcessId()) + ".999.tmp",
        "settings.xml." + std::to_string(live.dwProcessId) + ".3.tmp",
        "settings.xml.12x.0.tmp",
        "settings.xml.bak",
    };
    // Sorted so it compares directly with names_in's sorted result.
    std::sort(kept.begin(), kept.end());
    for (const std::string& name : kept) {
        // The target already holds "old"; writing it here would change what the replace starts
        // from.
        if (name != "settings.xml") {
            // replace_file is used only to create each sibling with some content.
            ASSERT_TRUE(platform::replace_file(folder / platform::to_path(name), "left"));
        }
    }
    ASSERT_TRUE(platform::replace_file(folder / platform::to_path(ended), "left"));

    // The replace runs while the child is still alive, so the sibling carrying its id must be
    // kept. The child is terminated only afterwards.
    const auto replaced = platform::replace_file(target, "new");
    ::TerminateProcess(live.hProcess, 1);
    ::CloseHandle(live.hProcess);
    ::CloseHandle(live.hThread);
    // Asserted only after the child is terminated and its handles closed, so a failure does not
    // leave the child running.
    ASSERT_TRUE(replaced) << replaced.error().text;
    // Every kept name remains and the ended writer's sibling is gone.
    EXPECT_EQ(names_in(folder), kept);
    EXPECT_EQ(platform::read_file(target).value_or("?"), "new");
}

// The forms a path takes on its way to the file calls, and back to the user.
TEST(Win32FileWork, LongFormOfEachKindOfPath) {
    namespace win32 = norvik::platform::win32;
    // Each case gives an input path, the form long_path must produce, and the form
    // without_long_prefix must give back for showing to the user.
    struct Case {
        std::wstring given, long_form, shown;
    };
    // The cases cover these forms. A drive path gains \\?\, and forward slashes and . and ..
    // segments are normalised. A trailing separator is dropped except on a drive root, and UNC
    // paths become \\?\UNC\. A prefixed path is left as is, and a relative path is not prefixed at
    // all.
    const std::vector<Case> cases{
        {L"C:\\Users\\x\\file", L"\\\\?\\C:\\Users\\x\\file", L"C:\\Users\\x\\file"},
        {L"C:/Users/x/./y/../file", L"\\\\?\\C:\\Users\\x\\file", L"C:\\Users\\x\\file"},
        {L"C:\\Users\\x\\", L"\\\\?\\C:\\Users\\x", L"C:\\Users\\x"},
        {L"C:\\", L"\\\\?\\C:\\", L"C:\\"},
        {L"\\\\server\\share\\file", L"\\\\?\\UNC\\server\\share\\file", L"\\\\server\\share\\file"},
        {L"//server/share/a/../file", L"\\\\?\\UNC\\server\\share\\file", L"\\\\server\\share\\file"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already", L"C:\\already"},
        {L"relative\\file", L"relative\\file", L"relative\\file"},
    };
    for (const Case& c : cases) {
        const std::wstring long_form = win32::long_path(fs::path(c.given));
        // The input is narrowed only so a failure message names the case.
        EXPECT_EQ(long_form, c.long_form) << win32::narrow(c.given);
        EXPECT_EQ(win32::without_long_prefix(long_form), c.shown) << win32::narrow(c.given);
    }
}

// Each file operation gets its path in the \\?\ form: only that form keeps
// a name's trailing dot (without it the call would act on "name" instead),
// and it passes MAX_PATH on Windows. The folder is past 260 characters too.
TEST(Win32FileWork, EveryFileOperationGetsThePrefixedForm) {
    // Segments of 150 and 100 characters on top of the fresh folder push the path past 260
    // characters, as checked two lines below.
    const fs::path folder = fresh_folder("prefixed") / std::wstring(150, L'l') / std::wstring(100, L'm');
    ASSERT_TRUE(platform::create_folders(folder));
    ASSERT_GT(folder.native().size(), 260u);
    // The plain "name" is written first so the test can show that writing "name." leaves it alone.
    ASSERT_TRUE(platform::replace_file(folder / L"name", "plain"));

    const fs::path dotted = folder / L"name.";
    ASSERT_TRUE(platform::replace_file(dotted, "dotted"));
    // Each name reads back its own content. Had the trailing dot been dropped, the dotted write
    // would have overwritten "plain".
    EXPECT_EQ(platform::read_file(dotted).value_or("?"), "dotted");
    EXPECT_EQ(platform::read_file(folder / L"name").value_or("?"), "plain");
    // entry_kind, target_kind, is_link and same_entry are each called on the dotted name, so every
    // query has to use the prefixed form.
    EXPECT_EQ(platform::entry_kind(dotted), platform::PathKind::file);
    EXPECT_EQ(platform::target_kind(dotted), platform::PathKind::file);
    EXPECT_FALSE(platform::is_link(dotted));
    // These are distinct entries, so same_entry must not treat "name." as "name".
    EXPECT_FALSE(platform::same_entry(dotted, folder / L"name"));
    // Wine's GetFinalPathNameByHandleW stops at MAX_PATH (234) and drops a
    // trailing dot from what it gives back: a short path here.
    const fs::path short_dotted = fresh_folder("resolved dotted") / L"name.";
    ASSERT_TRUE(platform::replace_file(short_dotted, "dotted"));
    // Only the parent is compared below, because the name resolved_path gives back may lack its
    // trailing dot.
    const auto resolved = platform::resolved_path(short_dotted);
    ASSERT_TRUE(resolved) << resolved.error().text;
    EXPECT_EQ(resolved->parent_path(), short_dotted.parent_path()) << "shown without the prefix";

    // Copy, rename and remove are chained on dotted names. If any step lost the dot, the next step
    // would look for a dotted name that does not exist and fail.
    ASSERT_TRUE(platform::copy_file(dotted, folder / L"copy."));
    ASSERT_TRUE(platform::rename_path(folder / L"copy.", folder / L"moved."));
    ASSERT_TRUE(platform::remove_file(folder / L"moved."));
    { auto lock = platform::FileLock::acquire(folder / L"lock."); ASSERT_TRUE(lock) << lock.error().text; }
    {
        // Like the lock just above, the file lives in its own scope, so both are closed before the
        // folder is listed further down.
        auto file = platform::WritableFile::create(folder / L"log.");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write("x"));
    }

    // A read-only, hidden file is seen as read-only and replaced with both
    // attributes kept; an empty folder is removed.
    const fs::path kept = folder / L"kept.";
    ASSERT_TRUE(platform::replace_file(kept, "old"));
    // Both attributes are set at once so the test can see that replace_keeping carries over more
    // than the read-only flag.
    const DWORD marked = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // SetFileAttributesW is given the long form because the path is past MAX_PATH and its name
    // ends in a dot.
    ASSERT_TRUE(::SetFileAttributesW(norvik::platform::win32::long_path(kept).c_str(), marked));
    EXPECT_TRUE(platform::is_read_only(kept));
    // replace_keeping must succeed on a read-only, hidden target and leave both bits set on the
    // new file.
    ASSERT_TRUE(platform::replace_keeping(kept, "new"));
    EXPECT_EQ(platform::read_file(kept).value_or("?"), "new");
    EXPECT_EQ(::GetFileAttributesW(norvik::platform::win32::long_path(kept).c_str()) & marked, marked);
    // The attributes are cleared first, so the following remove_file acts on an ordinary file.
    ASSERT_TRUE(::SetFileAttributesW(norvik::platform::win32::long_path(kept).c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(platform::remove_file(kept));
    ASSERT_TRUE(platform::create_folders(folder / L"empty."));
    ASSERT_TRUE(platform::remove_empty_folder(folder / L"empty."));
    EXPECT_EQ(platform::entry_kind(folder / L"empty."), platform::PathKind::none);

    // Both new folder levels end in a dot, so create_folders must keep the dot on the intermediate
    // segment too.
    const fs::path sub = folder / L"sub." / L"deeper.";
    ASSERT_TRUE(platform::create_folders(sub));
    ASSERT_TRUE(platform::replace_file(sub / L"f.", "xyz"));
    // flush_folder must also work on a folder whose name ends in a dot.
    EXPECT_TRUE(platform::flush_folder(sub));
    EXPECT_EQ(names_in(sub), std::vector<std::string>{"f."});
    // tree_size adds up the bytes of every file below, here only "f." holding "xyz", which gives
    // 3.
    EXPECT_EQ(platform::tree_size(folder / L"sub.").value_or(0), 3u);
    // The lock and log files stay after their handles close, and sub. is still present. copy.,
    // moved., kept. and empty. are gone.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"lock.", "log.", "name", "name.", "sub."}));
    // With false the top folder goes as well, as the next check confirms.
    ASSERT_TRUE(platform::remove_tree(folder / L"sub.", false));
    EXPECT_EQ(platform::entry_kind(folder / L"sub."), platform::PathKind::none);
    EXPECT_EQ(platform::read_file(folder / L"name").value_or("?"), "plain") << "never touched";
}

TEST(Win32FileWork, CopyReplacesAnExistingTarget) {
    const fs::path folder = fresh_folder("copy");
    // b is longer than a, so reading back exactly "first" shows the copy truncates the target
    // rather than writing over its start.
    ASSERT_TRUE(platform::replace_file(folder / L"a", "first"));
    ASSERT_TRUE(platform::replace_file(folder / L"b", "second, longer"));
    ASSERT_TRUE(platform::copy_file(folder / L"a", folder / L"b"));
    EXPECT_EQ(*platform::read_file(folder / L"b"), "first");
    // A missing source makes the copy fail with file_not_found.
    EXPECT_EQ(platform::copy_file(folder / L"missing", folder / L"c").error().code, platform::win_error::file_not_found);
}

TEST(Win32FileWork, FailuresCarryWindowsCodes) {
    const fs::path folder = fresh_folder("codes");
    ASSERT_TRUE(platform::replace_file(folder / L"file", "x"));
    ASSERT_TRUE(platform::replace_file(folder / L"other", "y"));
    // std::filesystem makes this folder directly, so the platform calls below meet a folder
    // created by other code.
    fs::create_directory(folder / L"sub");

    EXPECT_EQ(platform::read_file(folder / L"missing").error().code, platform::win_error::file_not_found);
    // Opening a folder as a file gives access_denied, not a code of its own.
    EXPECT_EQ(platform::read_file(folder / L"sub").error().code, platform::win_error::access_denied)
        << "a folder is not a file";
    EXPECT_EQ(platform::remove_file(folder / L"missing").error().code, platform::win_error::file_not_found);
    EXPECT_EQ(platform::remove_file(folder / L"sub").error().code, platform::win_error::access_denied);
    // rename_path does not overwrite: an existing target gives already_exists, and the next check
    // shows "other" kept its content.
    EXPECT_EQ(platform::rename_path(folder / L"file", folder / L"other").error().code,
              platform::win_error::already_exists);
    EXPECT_EQ(*platform::read_file(folder / L"other"), "y");

    // The failed rename left "file" in place, so it can still be moved and then removed.
    ASSERT_TRUE(platform::rename_path(folder / L"file", folder / L"moved"));
    ASSERT_TRUE(platform::remove_file(folder / L"moved"));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"other", "sub"}));
}

TEST(Win32FileWork, ErrorTextsComeFromTheSystem) {
    // Each code is looked up, and its text must be the system's message followed by the code.
    for (const std::uint32_t code : {2u, 5u, 32u, 259u}) {
        const platform::OsError error = platform::os_error(code);
        EXPECT_EQ(error.code, code);
        // For code 5 the text must end in " (os error 5)"; the part before that suffix is the
        // message.
        const std::string suffix = " (os error " + std::to_string(code) + ")";
        ASSERT_TRUE(error.text.ends_with(suffix)) << error.text;
        const std::string message = error.text.substr(0, error.text.size() - suffix.size());
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(message.starts_with("Unknown")) << message;
        // System message texts may end in CR LF, which must not reach the text.
        EXPECT_EQ(message.find('\r'), std::string::npos);
    }
    // Host errno values are reported as the Windows code of the same failure.
    EXPECT_EQ(platform::os_error(std::make_error_code(std::errc::no_such_file_or_directory)).code, 2u);
    EXPECT_EQ(platform::os_error(std::make_error_code(std::errc::permission_denied)).code, 5u);
}

TEST(Win32FileWork, ListingGivesKindsSizesAndUtf8Names) {
    const fs::path folder = fresh_folder("listing");
    // The name mixes characters that a command shell treats specially with non-ASCII bytes, so the
    // listing must return it unchanged through UTF-8.
    const std::string odd = "Tom&Jerry ^%x% (1) \xc3\xa6\xe6\x97\xa5";
    ASSERT_TRUE(platform::replace_file(folder / platform::to_path(odd), "12345"));
    fs::create_directory(folder / L"sub");
    const auto entries = platform::list_folder(folder);
    ASSERT_TRUE(entries);
    // Exactly the file and the folder are listed, with no "." or ".." entries.
    ASSERT_EQ(entries->size(), 2u);
    for (const platform::FolderEntry& entry : *entries) {
        if (platform::path_text(entry.name) == odd) {
            EXPECT_EQ(entry.kind, platform::FolderEntry::Kind::file);
            // size is the file's byte count, 5 for "12345".
            EXPECT_EQ(entry.size, 5u);
        } else {
            EXPECT_EQ(platform::path_text(entry.name), "sub");
            EXPECT_EQ(entry.kind, platform::FolderEntry::Kind::folder);
        }
    }
    EXPECT_FALSE(platform::is_link(folder / L"sub"));
    // A missing folder gives an error rather than an empty list.
    EXPECT_FALSE(platform::list_folder(folder / L"missing"));
}

TEST(Win32FileWork, PathKindsAndFolderCreation) {
    using Kind = platform::PathKind;
    const fs::path folder = fresh_folder("kinds");
    const fs::path file = folder / platform::to_path("f \xc3\xa6.txt");
    ASSERT_TRUE(platform::replace_file(file, "x"));
    // Three missing levels at once, one with a space and one non-ASCII, so create_folders must
    // create every missing parent.
    const fs::path deep = folder / L"a" / L"b c" / platform::to_path("\xe6\x97\xa5");
    const auto made = platform::create_folders(deep);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_TRUE(platform::create_folders(deep)) << "a folder already there is fine";
    struct Case {
        fs::path path;
        Kind kind;
    };
    const Case cases[] = {
        {deep, Kind::folder},
        {file, Kind::file},
        {folder / L"missing", Kind::none},
        {folder / L"missing" / L"below", Kind::none},
        {folder / std::wstring(L"f\0tail", 6), Kind::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::entry_kind(c.path), c.kind) << c.path;
        // entry_kind and target_kind agree on every case because none of these paths is a link.
        EXPECT_EQ(platform::target_kind(c.path), c.kind) << c.path;
    }
    // A file in the middle of the path blocks creation, and the failure must carry text.
    const auto blocked = platform::create_folders(file / L"sub");
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().text.empty());
    // Unlike an existing folder, an existing file at the path makes create_folders fail, and the
    // next check shows the file untouched.
    EXPECT_FALSE(platform::create_folders(file));
    EXPECT_EQ(platform::read_file(file).value_or("?"), "x");
}

TEST(Win32FileWork, PrivateFileIsAlwaysANewOne) {
    const fs::path folder = fresh_folder("private");
    auto file = platform::WritableFile::create_private(folder / L"installer.exe");
    ASSERT_TRUE(file) << file.error().text;
    ASSERT_TRUE(file->write("MZ"));
    ASSERT_TRUE(file->flush());
    ASSERT_TRUE(file->close());
    // A second close reports failure instead of succeeding quietly.
    EXPECT_FALSE(file->close());
    const auto again = platform::WritableFile::create_private(folder / L"installer.exe");
    ASSERT_FALSE(again);
    // create_private never opens an existing file: the second call fails with file_exists, and the
    // first content stays.
    EXPECT_EQ(again.error().code, platform::win_error::file_exists) << again.error().text;
    EXPECT_EQ(platform::read_file(folder / L"installer.exe").value_or("?"), "MZ");
}

TEST(Win32FileWork, PrivateFoldersAreNewAndRemovedWhole) {
    // Two calls with the same prefix must give different folders, each named with the prefix
    // followed by a dash.
    const auto first = platform::create_private_folder("norvik-update");
    const auto second = platform::create_private_folder("norvik-update");
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_TRUE(second) << second.error().text;
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(platform::path_text(first->filename()).starts_with("norvik-update-"));
    ASSERT_TRUE(platform::replace_file(*first / L"package.msi", "data"));
    // With false, remove_tree takes the folder itself away along with its contents, even when it
    // is not empty.
    ASSERT_TRUE(platform::remove_tree(*first, false));
    ASSERT_TRUE(platform::remove_tree(*second, false));
    EXPECT_EQ(platform::entry_kind(*first), platform::PathKind::none);
}

// Holds what security_of could read of a folder's DACL: whether reading worked, and whether the
// DACL is protected from inheritance. It also keeps each ACE's type and SID text, with the access
// masks in a parallel vector at the same index.
struct FolderSecurity {
    bool read = false;
    bool protected_dacl = false;
    std::vector<std::pair<BYTE, std::wstring>> aces;  // type, SID
    std::vector<DWORD> masks;
};

// Converts a SID to its S-1-... text. The system allocates the string, which is freed with
// LocalFree after copying; "?" stands for a failed conversion.
std::wstring sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

// The first GetFileSecurityW call, with no buffer, only reports the size needed, and the second
// fills a buffer of that size. Any failure returns a result with read false, so the caller's
// ASSERT stops the test.
FolderSecurity security_of(const fs::path& folder) {
    FolderSecurity security;
    DWORD size = 0;
    ::GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), size, &size))
        return security;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // An absent or null DACL also leaves read false, because the test needs explicit entries to
    // inspect.
    if (!::GetSecurityDescriptorControl(buffer.data(), &control, &revision) ||
        !::GetSecurityDescriptorDacl(buffer.data(), &present, &dacl, &defaulted) || !present || dacl == nullptr)
        return security;
    security.read = true;
    security.protected_dacl = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) continue;
        // Every ACE is read through the ACCESS_ALLOWED_ACE layout. The header type is recorded
        // alongside, so grants_only can pick out the allow entries.
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is the first DWORD of the SID stored inline in the ACE, so its address is the
        // SID.
        security.aces.emplace_back(allowed->Header.AceType, sid_text(const_cast<DWORD*>(&allowed->SidStart)));
        security.masks.push_back(allowed->Mask);
    }
    return security;
}

// Reads the current process's user SID, as text, from its token, and returns "?" when the token
// query fails.
std::wstring own_sid() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    unsigned char buffer[256];
    DWORD size = sizeof buffer;
    const BOOL got = ::GetTokenInformation(token, TokenUser, buffer, size, &size);
    ::CloseHandle(token);
    return got ? sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : L"?";
}

// True when every access-allowed ACE names one of the given SIDs. Other ACE types are ignored, and
// a DACL with no allow entries passes.
bool grants_only(const FolderSecurity& security, const std::vector<std::wstring>& sids) {
    for (const auto& [type, sid] : security.aces) {
        if (type == ACCESS_ALLOWED_ACE_TYPE && std::find(sids.begin(), sids.end(), sid) == sids.end()) return false;
    }
    return true;
}

// The folder's DACL grants the user alone and inherits nothing from the
// temporary folder. Wine keeps no security descriptor of its own for a file:
// it turns the DACL into Unix permissions and shows them back with SYSTEM
// added and without the protection flag, so here the test sees that nobody
// but the user (and that SYSTEM) is granted anything, where a folder made
// with the default security grants Everyone reading.
TEST(Win32FileWork, PrivateFolderGrantsTheUserAlone) {
    const auto folder = platform::create_private_folder("norvik-update");
    ASSERT_TRUE(folder) << folder.error().text;
    const FolderSecurity security = security_of(*folder);
    ASSERT_TRUE(security.read);
    const std::wstring user = own_sid();
    const std::wstring system = L"S-1-5-18";
    EXPECT_TRUE(grants_only(security, {user, system}));
    // Type 0 is ACCESS_ALLOWED_ACE_TYPE, so the user must have an allow entry of their own.
    const auto own = std::find(security.aces.begin(), security.aces.end(), std::pair<BYTE, std::wstring>{0, user});
    ASSERT_NE(own, security.aces.end());
    // masks follows aces index by index, so the iterator's offset picks out the user's mask, which
    // must be full access.
    EXPECT_EQ(security.masks[static_cast<std::size_t>(own - security.aces.begin())], FILE_ALL_ACCESS);

    // A sibling made with default security serves as the contrast case, showing that grants_only
    // can fail.
    const fs::path ordinary = folder->parent_path() / (folder->filename().native() + L"-ordinary");
    ASSERT_TRUE(::CreateDirectoryW(ordinary.c_str(), nullptr));
    EXPECT_FALSE(grants_only(security_of(ordinary), {user, system})) << "the default security grants others too";
    ASSERT_TRUE(platform::remove_tree(ordinary, false));
    ASSERT_TRUE(platform::remove_tree(*folder, false));
}

// A temporary folder past MAX_PATH: Windows gives the size needed, Wine
// fails with 206; either way the answer carries a real code, never 0.
TEST(Win32FileWork, PrivateFolderInALongTemporaryFolder) {
    // Two segments of 120 characters put the temporary folder past MAX_PATH.
    const fs::path long_temp = fresh_folder("long temp") / std::wstring(120, L'a') / std::wstring(120, L'b');
    ASSERT_TRUE(platform::create_folders(long_temp));
    wchar_t before[MAX_PATH * 4];
    // A length of 0 means TMP had no value, and in that case the variable is removed again below
    // rather than set to an empty string.
    const DWORD length = ::GetEnvironmentVariableW(L"TMP", before, MAX_PATH * 4);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", long_temp.c_str()));
    const auto deep = platform::create_private_folder("norvik-update");
    ::SetEnvironmentVariableW(L"TMP", length == 0 ? nullptr : before);
    // Both outcomes are accepted. Success must place the folder directly in the long TMP folder,
    // and failure must carry 206 rather than 0.
    if (deep) {
        EXPECT_EQ(deep->parent_path(), long_temp);
        EXPECT_EQ(platform::entry_kind(*deep), platform::PathKind::folder);
    } else {
        EXPECT_EQ(deep.error().code, 206u) << deep.error().text;
    }
}

TEST(Win32FileWork, ResolvedPathsAndSameEntries) {
    const fs::path folder = fresh_folder("resolved");
    ASSERT_TRUE(platform::create_folders(folder / L"inner"));
    ASSERT_TRUE(platform::replace_file(folder / L"inner" / L"f.txt", "x"));
    // The path detours through "inner/../inner", which resolving must collapse.
    const auto resolved = platform::resolved_path(folder / L"inner" / L".." / L"inner" / L"f.txt");
    ASSERT_TRUE(resolved) << resolved.error().text;
    EXPECT_TRUE(platform::same_entry(*resolved, folder / L"inner" / L"f.txt"));
    EXPECT_FALSE(platform::path_text(*resolved).starts_with("\\\\?\\")) << platform::path_text(*resolved);
    // The resolved text ends with the real components joined by a backslash.
    EXPECT_TRUE(platform::path_text(*resolved).ends_with("inner\\f.txt")) << platform::path_text(*resolved);
    EXPECT_FALSE(platform::same_entry(folder / L"inner", folder));
    // A missing path is never the same entry, not even compared with itself.
    EXPECT_FALSE(platform::same_entry(folder / L"missing", folder / L"missing"));
    EXPECT_FALSE(platform::resolved_path(folder / L"missing").has_value());
}

TEST(Win32FileWork, DurableWritesAndFolderFlush) {
    const fs::path folder = fresh_folder("writable");
    auto file = platform::WritableFile::create(folder / L"log.txt");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("line\n"));
    ASSERT_TRUE(file->flush());
    // After the file's own flush, flush_folder must succeed on its folder and fail on a missing
    // one.
    EXPECT_TRUE(platform::flush_folder(folder));
    EXPECT_EQ(*platform::read_file(folder / L"log.txt"), "line\n");
    EXPECT_FALSE(platform::flush_folder(folder / L"missing"));
}

// std::filesystem's failures keep their meaning: this runtime reports
// Windows codes in the system category and errno values in the generic one.
TEST(Win32FileWork, LibraryFailuresBecomeWindowsCodes) {
    const fs::path folder = fresh_folder("library codes");
    ASSERT_TRUE(platform::replace_file(folder / L"file", "x"));
    std::error_code ec;
    // The non-throwing file_size returns the all-ones value on failure and fills ec.
    EXPECT_EQ(fs::file_size(folder / L"missing", ec), static_cast<std::uintmax_t>(-1));
    EXPECT_EQ(platform::os_error(ec).code, platform::win_error::file_not_found) << ec.message();
    // Removing a non-empty folder fails. This runtime reports it in the system category, whose
    // value os_error keeps unchanged.
    EXPECT_FALSE(fs::remove(folder, ec));
    ASSERT_EQ(ec.category(), std::system_category()) << ec.message();
    EXPECT_EQ(platform::os_error(ec).code, static_cast<std::uint32_t>(ec.value()));

    // The same failure, given as an errno in the generic category or as 145 in the system
    // category, maps to dir_not_empty.
    EXPECT_EQ(platform::os_error(std::error_code(ENOTEMPTY, std::generic_category())).code,
              platform::win_error::dir_not_empty);
    EXPECT_EQ(platform::os_error(std::error_code(145, std::system_category())).code, platform::win_error::dir_not_empty);
}

// Probes the lock from a second handle. The file is opened with full sharing so the open itself
// does not conflict, and an exclusive lock on the whole range is asked for without waiting.
// Closing the handle at once also drops any lock it got, so true only means the lock was free.
bool try_lock(const fs::path& lock_file) {
    const HANDLE other = ::CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    // The zeroed OVERLAPPED sets offset 0, and MAXDWORD for both length halves makes the range
    // cover the whole file.
    OVERLAPPED whole{};
    const BOOL locked =
        ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(other);
    return locked != FALSE;
}

// The lock is held on the whole file until the FileLock goes.
TEST(Win32FileWork, LockIsExclusiveUntilReleased) {
    const fs::path lock_file = fresh_folder("lock") / L"norvik.lock";
    {
        auto lock = platform::FileLock::acquire(lock_file);
        ASSERT_TRUE(lock) << lock.error().text;
        EXPECT_FALSE(try_lock(lock_file));
        // Moving the lock into another FileLock inside the scope must not release it.
        platform::FileLock moved = std::move(*lock);
        EXPECT_FALSE(try_lock(lock_file)) << "a move keeps the lock";
    }
    // Out of scope, both FileLocks are gone, so the probe now succeeds.
    EXPECT_TRUE(try_lock(lock_file));
    // Releasing the lock does not delete its file: it stays as the folder's only entry.
    EXPECT_TRUE(platform::list_folder(lock_file.parent_path())->size() == 1u) << "the lock file stays";
}

// While another process holds the lock, its file can be neither removed nor
// renamed away (and so not made anew for a second holder), and the lock
// cannot be taken; it can once that process has ended.
TEST(Win32FileWork, AHeldLockFileCannotBeRemovedOrReplaced) {
    const fs::path folder = fresh_folder("held lock");
    const fs::path lock_file = folder / L"norvik.lock";
    // Starts this program again in "lock" mode on the lock file and reads its standard output.
    auto holder = platform::spawn_with_output(norvik::test::self_program(),
                                              norvik::test::child_args("lock", {platform::path_text(lock_file)}));
    ASSERT_TRUE(holder) << holder.error().text;
    std::string said;
    char buffer[16];
    // Reads until a newline arrives. An error or a zero-byte read means the child ended before it
    // announced the lock.
    while (said.find('\n') == std::string::npos) {
        const auto n = holder->output.read(buffer);
        ASSERT_TRUE(n && *n > 0) << "the holder ended before it held the lock";
        said.append(buffer, *n);
    }
    // Once it holds the lock, the child has written exactly "locked\n" and nothing before it.
    ASSERT_EQ(said, "locked\n");

    // While held, the lock file cannot be deleted, and the reason must be a sharing violation.
    EXPECT_FALSE(::DeleteFileW(lock_file.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::MoveFileExW(lock_file.c_str(), (folder / L"moved").c_str(), 0));
    // replace_file also fails here and leaves no temporary behind, as the listing below shows.
    EXPECT_FALSE(platform::replace_file(lock_file, "other").has_value());
    EXPECT_FALSE(try_lock(lock_file));
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"norvik.lock"});

    holder->process.terminate(1);
    auto lock = platform::FileLock::acquire(lock_file);  // waits for the holder's end
    EXPECT_TRUE(lock) << lock.error().text;
}

TEST(Win32Text, Utf8PathsRoundTripAndBadInputIsReplaced) {
    const std::string name = "Bj\xc3\xb8rn \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xae";
    const fs::path path = platform::to_path(name);
    // Each UTF-8 sequence becomes its UTF-16 form; the four-byte one becomes a surrogate pair.
    EXPECT_EQ(path.native(), L"Bj\u00f8rn \u65e5\u672c \U0001F3AE");
    EXPECT_EQ(platform::path_text(path), name);
    // An unpaired surrogate is replaced, not thrown over.
    EXPECT_EQ(platform::path_text(fs::path(std::wstring{L'a', wchar_t(0xD800), L'b'})), "a\xef\xbf\xbd" "b");
    // 0xff can never start a UTF-8 sequence, so to_path puts U+FFFD in its place.
    EXPECT_EQ(platform::to_path("a\xff" "b").native(), L"a\ufffdb");
}

TEST(Win32Machine, KnownFoldersEnvironmentAndMemory) {
    for (const auto folder : {platform::KnownFolder::roaming_app_data, platform::KnownFolder::documents}) {
        const auto path = platform::known_folder(folder);
        ASSERT_TRUE(path) << path.error().text;
        EXPECT_TRUE(path->is_absolute());
    }
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NORVIK_TEST_VALUE", L"\u00e6 & %x%"));
    // The lower-case name finds the variable set in upper case, so env_var's lookup ignores case
    // as Windows does.
    EXPECT_EQ(platform::env_var("norvik_test_value"), "\xc3\xa6 & %x%");
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NORVIK_TEST_VALUE", L""));
    // An empty variable comes back as a present "", distinct from a removed one, which gives
    // nullopt.
    EXPECT_EQ(platform::env_var("NORVIK_TEST_VALUE"), "");
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NORVIK_TEST_VALUE", nullptr));
    EXPECT_EQ(platform::env_var("NORVIK_TEST_VALUE"), std::nullopt);

    const auto memory = platform::memory_status();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total_phys, 0u);
    EXPECT_LE(memory->avail_phys, memory->total_phys);
    // drive_root only builds the text, so 'R' need not be a real drive.
    EXPECT_EQ(platform::path_text(platform::drive_root('R')), "R:\\");
}

}  // namespace
