// dir_size: everything below a folder, links counted as themselves.
#include "setup/dir_size.hpp"

#include "../support/test_machine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::TempDir;
using norvik::test::write_file;

// Checks dir_size on real temporary folders. It sums the byte sizes of files at every depth below
// a folder and returns 0 for a path that is missing or is a file. It counts a symbolic link as
// itself rather than as what the link points at. Each test builds its tree under a TempDir.
TEST(DirSize, SumsNestedFilesAndSkipsWhatItCannotList) {
    TempDir dir;
    const fs::path top = dir.path() / "top";
    write_file(top / "a.bin", std::string(10, 'a'));
    write_file(top / "sub" / "b.bin", std::string(200, 'b'));
    write_file(top / "sub" / "deeper" / "c.bin", std::string(3000, 'c'));
    write_file(top / "empty.bin", "");
    fs::create_directory(top / "empty-folder");
    // 10 + 200 + 3000 + 0 = 3210; the empty file and the empty folder add nothing.
    EXPECT_EQ(dir_size(top), 3210u);

    EXPECT_EQ(dir_size(dir.path() / "missing"), 0u);
    EXPECT_EQ(dir_size(top / "a.bin"), 0u) << "a file is not a folder";
}

TEST(DirSize, NeverFollowsLinks) {
    TempDir dir;
    const fs::path top = dir.path() / "top";
    const fs::path outside = dir.path() / "outside";
    write_file(top / "own.bin", std::string(7, 'o'));
    write_file(outside / "big.bin", std::string(50000, 'x'));
    fs::create_directory_symlink(outside, top / "folder-link");
    fs::create_symlink(outside / "big.bin", top / "file-link");
    fs::create_directory_symlink(dir.path() / "nowhere", top / "dangling");
    // Only own.bin's 7 bytes count. The 50000 bytes reachable through folder-link and file-link,
    // and the dangling link, add nothing.
    EXPECT_EQ(dir_size(top), 7u);
    // The folder named through a link is listed itself.
    EXPECT_EQ(dir_size(top / "folder-link"), 50000u);
}

}  // namespace
}  // namespace norvik::setup
