// Folder trees through open handles against Wine's file system: whole sizes
// at depths past MAX_PATH, removal that keeps or drops the top folder, and
// the first failure reported while the rest is removed.
#include "platform/platform.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

namespace {

namespace platform = norvik::platform;
namespace fs = std::filesystem;
using norvik::test::fresh_folder;

// Long paths are created with the \\?\ prefix; the walk itself never needs it.
fs::path long_form(const fs::path& path) { return fs::path(L"\\\\?\\" + path.native()); }

void make_file(const fs::path& path, std::size_t bytes) {
    ASSERT_TRUE(platform::replace_file(long_form(path), std::string(bytes, 'x')));
}

// Returns 9999 when the listing fails, a count no test expects, so the comparison fails visibly.
std::size_t entry_count(const fs::path& folder) {
    const auto entries = platform::list_folder(folder);
    return entries ? entries->size() : 9999;
}

TEST(Win32FolderTree, SizesAreWholeAtAnyDepth) {
    const fs::path top = fresh_folder("tree size");
    fs::path deep = top;
    std::uint64_t expected = 0;
    // Each level adds a folder and a file of level+1 bytes. The 120 files therefore add
    // 1+2+...+120 = 7260 bytes, and top.bin adds 1000 more.
    for (int level = 0; level < 120; ++level) {  // well past MAX_PATH (260)
        deep /= platform::to_path("d\xc3\xb8" + std::to_string(level));
        ASSERT_TRUE(::CreateDirectoryW(long_form(deep).c_str(), nullptr)) << level;
        make_file(deep / L"f", static_cast<std::size_t>(level + 1));
        expected += static_cast<std::uint64_t>(level + 1);
    }
    ASSERT_GT(deep.native().size(), 600u) << "well past MAX_PATH";
    make_file(top / L"top.bin", 1000);
    expected += 1000;

    const auto size = platform::tree_size(top);
    ASSERT_TRUE(size) << size.error().text;
    EXPECT_EQ(*size, expected);

    // true keeps the top folder itself, so it stays, empty and with size 0.
    ASSERT_TRUE(platform::remove_tree(top, true));
    EXPECT_EQ(entry_count(top), 0u);
    EXPECT_EQ(*platform::tree_size(top), 0u);
}

TEST(Win32FolderTree, RemovalKeepsOrDropsTheTopFolder) {
    const fs::path parent = fresh_folder("tree remove");
    for (const bool keep : {true, false}) {
        const fs::path top = parent / (keep ? L"kept" : L"dropped");
        fs::create_directories(top / L"a" / L"b");
        make_file(top / L"a" / L"b" / L"file", 3);
        make_file(top / platform::to_path("Tom&Jerry ^%x% \xc3\xa6"), 2);
        // One pass keeps the top folder and empties it; the other removes it entirely.
        ASSERT_TRUE(platform::remove_tree(top, keep)) << keep;
        EXPECT_EQ(fs::exists(top), keep);
        if (keep) {
            EXPECT_EQ(entry_count(top), 0u);
        }
    }
    // Both calls fail on a missing folder, and tree_size also refuses a plain file.
    EXPECT_FALSE(platform::remove_tree(parent / L"missing", true));
    EXPECT_FALSE(platform::tree_size(parent / L"missing"));
    make_file(parent / L"plain", 1);
    EXPECT_FALSE(platform::tree_size(parent / L"plain")) << "a file is not a folder";
}

TEST(Win32FolderTree, AFileThatCannotGoIsReportedAndTheRestGoes) {
    const fs::path top = fresh_folder("tree partial");
    make_file(top / L"locked", 4);
    make_file(top / L"free", 4);
    fs::create_directories(top / L"sub");
    make_file(top / L"sub" / L"inner", 4);
    // The holder shares only reading, so "locked" cannot be deleted while this handle is open.
    const HANDLE holder = ::CreateFileW((top / L"locked").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const auto removed = platform::remove_tree(top, true);
    ::CloseHandle(holder);
    ASSERT_FALSE(removed);
    // The first failure is reported, yet "free", "sub" and "inner" are still removed, leaving only
    // "locked".
    EXPECT_EQ(removed.error().code, platform::win_error::sharing_violation) << removed.error().text;
    const auto left = platform::list_folder(top);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(platform::path_text(left->front().name), "locked");
}

}  // namespace
