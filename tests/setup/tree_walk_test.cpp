// Measuring and removing folder trees through open folders: links are never
// entered, and depth does not matter.
#include "setup/dir_size.hpp"

#include "../support/test_machine.hpp"
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::TempDir;
using norvik::test::write_file;

// A folder with files, a nested folder and three links out of it.
struct LinkedTree {
    fs::path top;
    fs::path outside;

    explicit LinkedTree(const fs::path& dir) : top(dir / "top"), outside(dir / "outside") {
        write_file(top / "a.bin", std::string(10, 'a'));
        write_file(top / "sub" / "b.bin", std::string(200, 'b'));
        write_file(top / "sub" / "deeper" / "c.bin", std::string(3000, 'c'));
        write_file(top / "empty.bin", "");
        fs::create_directory(top / "empty-folder");
        write_file(outside / "big.bin", std::string(50000, 'x'));
        fs::create_directory_symlink(outside, top / "sub" / "folder-link");
        fs::create_symlink(outside / "big.bin", top / "file-link");
        fs::create_directory_symlink(dir / "nowhere", top / "dangling");
    }
};

TEST(TreeWalk, MeasuresFilesAndNeverFollowsLinks) {
    TempDir dir;
    const LinkedTree tree(dir.path());
    EXPECT_EQ(dir_size(tree.top), 3210u);
    EXPECT_EQ(dir_size(dir.path() / "missing"), 0u);
    EXPECT_EQ(dir_size(tree.top / "a.bin"), 0u) << "a file is not a folder";
    EXPECT_EQ(dir_size(tree.top / "sub" / "folder-link"), 0u) << "a folder named through a link";
    EXPECT_FALSE(platform::tree_size(tree.top / "sub" / "folder-link").has_value());
    EXPECT_EQ(dir_size(tree.outside), 50000u);
}

TEST(TreeWalk, RemovesLinksAsThemselves) {
    TempDir dir;
    const LinkedTree tree(dir.path());
    ASSERT_TRUE(platform::remove_tree(tree.top, /*keep_folder=*/true));
    EXPECT_TRUE(fs::is_directory(tree.top));
    EXPECT_TRUE(fs::is_empty(tree.top));
    EXPECT_EQ(read_file(tree.outside / "big.bin"), std::string(50000, 'x'));

    // A link at the folder's own name: emptying it fails, removing it takes the link only.
    fs::create_directory_symlink(tree.outside, dir.path() / "link");
    EXPECT_FALSE(platform::remove_tree(dir.path() / "link", true).has_value());
    EXPECT_FALSE(platform::remove_tree(dir.path() / "link/", true).has_value());
    ASSERT_TRUE(platform::remove_tree(dir.path() / "link", false));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "link")));
    EXPECT_EQ(read_file(tree.outside / "big.bin"), std::string(50000, 'x'));

    ASSERT_TRUE(platform::remove_tree(tree.top, false));
    EXPECT_FALSE(fs::exists(tree.top));
    EXPECT_EQ(platform::remove_tree(tree.top, false).error().code, platform::win_error::file_not_found);
}

// Below `root`, `depth` nested folders "level", each holding a file of
// `file_bytes`; made relative to the open parent, as no path reaches that deep.
void make_chain(const fs::path& root, int depth, std::size_t file_bytes) {
    fs::create_directories(root);
    const std::string bytes(file_bytes, 'f');
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "level", 0755), 0);
        const int file = ::openat(fd, "file.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
        const int next = ::openat(fd, "level", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);
}

// Keeps the process's descriptor limit low while it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limit, saved_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(TreeWalk, DeepTreeIsMeasuredAndRemovedWhole) {
    TempDir dir;
    const fs::path root = dir.path() / "deep";
    make_chain(root, 4000, 100);
    if (HasFatalFailure()) return;
    // Far fewer descriptors than levels.
    const DescriptorLimit limit(256);
    EXPECT_EQ(dir_size(root), 400000u);
    ASSERT_TRUE(platform::remove_tree(root, false));
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
}  // namespace norvik::setup
