// Replacing a file others own, against Wine's file system: the read-only
// attribute (attrib +r) is seen and kept with the others, an empty folder
// goes and a full one stays, and a kept top folder that is a link is refused.
#include "platform/platform.hpp"
#include "win32_test_support.hpp"

#include <gtest/gtest.h>

namespace {

namespace platform = norvik::platform;
namespace fs = std::filesystem;
using norvik::test::fresh_folder;

// Gives INVALID_FILE_ATTRIBUTES on failure; the tests mask the result with the bits they want.
DWORD attributes_of(const fs::path& path) { return ::GetFileAttributesW(path.c_str()); }

TEST(Win32KeptReplace, ReadOnlyIsSeenAndKeptWithTheOtherAttributes) {
    const fs::path folder = fresh_folder("kept replace");
    const fs::path file = folder / L"settings.xml";
    ASSERT_TRUE(platform::replace_file(file, "old"));
    EXPECT_FALSE(platform::is_read_only(file));
    const DWORD marked = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), marked));
    EXPECT_TRUE(platform::is_read_only(file));

    const auto replaced = platform::replace_keeping(file, "new");
    ASSERT_TRUE(replaced) << replaced.error().text;
    EXPECT_EQ(platform::read_file(file).value(), "new");
    // Both marked bits are set on the file after the replace.
    EXPECT_EQ(attributes_of(file) & marked, marked);
    EXPECT_TRUE(platform::is_read_only(file));

    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    // replace_keeping also creates a file that did not exist, where there is nothing to keep.
    ASSERT_TRUE(platform::replace_keeping(folder / L"fresh.cfg", "made"));
    EXPECT_EQ(platform::read_file(folder / L"fresh.cfg").value(), "made");
    // is_read_only answers false for a folder.
    EXPECT_FALSE(platform::is_read_only(folder)) << "a folder is not a read-only file";
}

TEST(Win32KeptReplace, OnlyAnEmptyFolderIsRemoved) {
    const fs::path folder = fresh_folder("empty folder");
    fs::create_directories(folder / L"full");
    ASSERT_TRUE(platform::replace_file(folder / L"full" / L"f", "x"));
    fs::create_directories(folder / L"empty");
    // A folder with contents is refused with dir_not_empty, and its file stays in place.
    const auto full = platform::remove_empty_folder(folder / L"full");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().code, platform::win_error::dir_not_empty);
    EXPECT_TRUE(platform::remove_empty_folder(folder / L"empty"));
    EXPECT_FALSE(fs::exists(folder / L"empty"));
    EXPECT_EQ(platform::read_file(folder / L"full" / L"f").value(), "x");
}

TEST(Win32KeptReplace, AKeptTopFolderThatIsALinkIsNotEmptied) {
    const fs::path folder = fresh_folder("top link");
    const fs::path target = folder / L"target";
    fs::create_directories(target);
    ASSERT_TRUE(platform::replace_file(target / L"precious", "keep"));
    const fs::path link = folder / L"link";
    // Making a folder link may need rights the run lacks, so the test is skipped when the link
    // cannot be made or is not seen as one.
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) || !platform::is_link(link)) {
        GTEST_SKIP() << "no folder links here (" << ::GetLastError() << ")";
    }
    // With keep_folder true, remove_tree refuses a top folder that is a link, so the target's file
    // survives.
    EXPECT_FALSE(platform::remove_tree(link, /*keep_folder=*/true));
    EXPECT_EQ(platform::read_file(target / L"precious").value(), "keep");
}

}  // namespace
