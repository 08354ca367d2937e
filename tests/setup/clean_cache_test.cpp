// clean_cache: empties the safe folders asked for; the folders stay.
#include "setup_fixture.hpp"

#include "setup/clean_cache.hpp"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace norvik::setup {
namespace {

namespace fs = std::filesystem;
using norvik::test::read_file;
using norvik::test::write_file;
using test::TestMachine;

// fs::is_directory follows links, so a link to an empty folder also passes.
bool is_empty_folder(const fs::path& path) { return fs::is_directory(path) && fs::is_empty(path); }

// The answer's line for a row whose folder is reached through a link.
std::string not_followed(const std::string& label) {
    // The label is the row's display name, such as "Server cache", not its id. The entry is quoted
    // JSON text, ready to splice into an expected not_removed array.
    return "\"" + label + ": the folder is reached through a link, which is not followed\"";
}

TEST(CleanCache, EmptiesOnlyTheSafeFoldersAskedFor) {
    TestMachine machine;
    const fs::path app = test::demo_paths(machine).app_dir;
    // A junction inside a cache folder: removed as itself, its target kept.
    const fs::path target = machine.root() / "kept";
    write_file(target / "precious.bin", "keep me");
    fs::create_directory_symlink(target, app / "logs" / "to-kept");

    // The request repeats logs and also names an unknown id and game_storage. Each cleaned row is
    // listed once, as server_cache then logs rather than in request order. game_storage and the
    // rows not asked for keep their files.
    const test::Answer answer = test::invoke_one(
        machine, "clean_cache", "{\"ids\":[\"logs\",\"server_cache\",\"logs\",\"no_such_id\",\"game_storage\"]}");
    EXPECT_EQ(answer.line, "ok {\"freed_bytes\":11264,\"cleaned\":[\"server_cache\",\"logs\"],\"not_removed\":[]}");

    EXPECT_TRUE(is_empty_folder(app / "data" / "server-cache"));
    EXPECT_TRUE(is_empty_folder(app / "logs"));
    EXPECT_EQ(read_file(target / "precious.bin"), "keep me");
    for (const char* untouched : {"data/server-cache-priv", "data/nui-storage", "data/cache", "crashes",
                                  "data/game-storage"}) {
        EXPECT_TRUE(fs::exists(app / untouched / "nested" / "entry.dat")) << untouched;
    }
}

TEST(CleanCache, ReportsOnlyFoldersThatExist) {
    TestMachine machine;
    const fs::path app = test::demo_paths(machine).app_dir;
    // crashes is deleted and data/cache is left empty, to tell a missing folder apart from an
    // empty one.
    fs::remove_all(app / "crashes");
    fs::remove_all(app / "data" / "cache");
    fs::create_directory(app / "data" / "cache");
    struct Case {
        const char* ids;
        const char* answer;
    };
    // data/cache (misc_cache) exists but is empty, so it is reported cleaned with 0 bytes. The
    // missing crashes folder is left out. game_storage is never cleaned. Ids match
    // case-sensitively, so "LOGS" matches nothing.
    const Case cases[] = {
        {"[]", "{\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[]}"},
        {"[\"game_storage\"]", "{\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[]}"},
        {"[\"crashes\"]", "{\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[]}"},
        {"[\"misc_cache\",\"crashes\"]", "{\"freed_bytes\":0,\"cleaned\":[\"misc_cache\"],\"not_removed\":[]}"},
        {"[\"LOGS\"]", "{\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[]}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::invoke_one(machine, "clean_cache", std::string("{\"ids\":") + c.ids + "}").line,
                  std::string("ok ") + c.answer)
            << c.ids;
    }
    EXPECT_FALSE(fs::exists(app / "crashes")) << "a missing folder is not created";
    EXPECT_TRUE(fs::exists(app / "data" / "game-storage" / "cache_0.bin"));
}

// A file that cannot be deleted stays, is not counted, and is named.
TEST(CleanCache, CountsOnlyWhatWasRemoved) {
    TestMachine machine;
    const fs::path logs = test::demo_paths(machine).app_dir / "logs";
    // share_with_everybody lets the unprivileged run reach the machine's files; two folders are
    // then closed to that user below.
    test::share_with_everybody(machine);
    // The user may not delete inside this folder: its file stays.
    write_file(logs / "locked" / "in-use.log", std::string(100, 'l'));
    // Without write permission on locked, in-use.log cannot be removed. Logs is still reported as
    // cleaned, and the 100 bytes left behind are named.
    fs::permissions(logs / "locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    // Nor may the user open this one.
    const fs::path crashes = logs.parent_path() / "crashes";
    // With no permissions, crashes cannot even be listed, so that row is missing from cleaned and
    // is named in not_removed instead.
    fs::permissions(crashes, fs::perms::none);

    const test::ProgramRun run =
        test::invoke_unprivileged(machine, {"clean_cache", "{\"ids\":[\"logs\",\"crashes\"]}"});
    // Restores access right after the run, so the checks below and the machine's cleanup can read
    // the folder.
    fs::permissions(crashes, fs::perms::owner_all);
    EXPECT_EQ(run.out,
              "ok {\"freed_bytes\":5632,\"cleaned\":[\"logs\"],\"not_removed\":["
              "\"Crash dumps: the folder could not be read: Access is denied. (os error 5)\","
              "\"Logs: 100 bytes could not be removed: Access is denied. (os error 5)\"]}\n")
        << run.err;
    EXPECT_TRUE(fs::exists(crashes / "nested" / "entry.dat"));
    EXPECT_EQ(read_file(logs / "locked" / "in-use.log"), std::string(100, 'l'));
    EXPECT_FALSE(fs::exists(logs / "cache_0.bin")) << "the other entries still went";
    EXPECT_FALSE(fs::exists(logs / "nested"));
}

// After ramdisk_enable, server-cache is a junction to NorvikCache on drive R. Cleaning empties
// that target through the junction and keeps the junction itself.
TEST(CleanCache, ServerCacheOnTheRamDiskIsEmptiedThroughItsJunction) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    ASSERT_EQ(test::invoke_one(machine, "ramdisk_enable").line, "ok null");
    write_file(server_cache / "resource.rpf", std::string(300, 'r'));

    EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"server_cache\"]}").line,
              "ok {\"freed_bytes\":300,\"cleaned\":[\"server_cache\"],\"not_removed\":[]}");
    EXPECT_TRUE(fs::is_symlink(server_cache)) << "the junction stays";
    EXPECT_TRUE(fs::is_empty(machine.machine().drive('R') / "NorvikCache"));
}

// The server cache is followed only to the recorded RAM disk's cache folder.
TEST(CleanCache, ServerCacheLinkedAnywhereElseIsLeftAsItIs) {
    TestMachine machine;
    const fs::path server_cache = test::demo_paths(machine).app_dir / "data" / "server-cache";
    ASSERT_EQ(test::invoke_one(machine, "ramdisk_enable").line, "ok null");
    const fs::path other_disk = machine.machine().drive('Q') / "NorvikCache";
    const fs::path ordinary = machine.root() / "ordinary";
    // Tried with an ordinary folder and with a NorvikCache folder on another drive. Neither is the
    // recorded RAM disk, so nothing is removed and setup_scan reports 0 bytes for the row.
    for (const fs::path& target : {ordinary, other_disk}) {
        SCOPED_TRACE(target.string());
        for (int i = 0; i < 101; ++i) write_file(target / ("file" + std::to_string(i)), "mine");
        fs::remove(server_cache);
        fs::create_directory_symlink(target, server_cache);

        EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"server_cache\"]}").line,
                  "ok {\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[" + not_followed("Server cache") + "]}");
        EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 101);
        EXPECT_EQ(test::invoke_one(machine, "setup_scan").value["caches"][0]["bytes"], 0);
    }
}

// Neither the RAM disk's cache folder nor a folder on the way to a row is
// followed when it is a link; a junction onto a RAM disk that is gone leaves
// nothing to clean.
TEST(CleanCache, LinksOnTheWayAreNotFollowed) {
    TestMachine machine;
    const fs::path app = test::demo_paths(machine).app_dir;
    const fs::path server_cache = app / "data" / "server-cache";
    // Three steps follow: the RAM disk's NorvikCache is itself made a link; then data, the parent
    // of two rows, is made a link; finally the junction's target is removed.
    ASSERT_EQ(test::invoke_one(machine, "ramdisk_enable").line, "ok null");
    const fs::path ram_cache = machine.machine().drive('R') / "NorvikCache";
    const fs::path elsewhere = machine.root() / "elsewhere";
    write_file(elsewhere / "server-cache" / "mine.txt", "not a cache");
    write_file(elsewhere / "cache" / "mine.txt", "not a cache");
    fs::remove_all(ram_cache);
    fs::create_directory_symlink(elsewhere / "server-cache", ram_cache);

    EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"server_cache\"]}").line,
              "ok {\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[" + not_followed("Server cache") + "]}");

    // data moves aside and a link to elsewhere takes its place; elsewhere's server-cache and cache
    // folders must survive.
    fs::rename(app / "data", machine.root() / "data.real");
    fs::create_directory_symlink(elsewhere, app / "data");
    EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"server_cache\",\"misc_cache\"]}").line,
              "ok {\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[" + not_followed("Server cache") + "," +
                  not_followed("Misc cache") + "]}");
    EXPECT_EQ(read_file(elsewhere / "server-cache" / "mine.txt"), "not a cache");
    EXPECT_EQ(read_file(elsewhere / "cache" / "mine.txt"), "not a cache");
    EXPECT_EQ(test::invoke_one(machine, "setup_scan").value["caches"][3]["bytes"], 0);

    fs::remove(app / "data");
    fs::rename(machine.root() / "data.real", app / "data");
    // The junction now points at nothing, so the row is neither cleaned nor listed as not removed.
    fs::remove(ram_cache);
    EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"server_cache\"]}").line,
              "ok {\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[]}");
}

TEST(CleanCache, LinkedCacheFolderIsLeftAsItIs) {
    TestMachine machine;
    const fs::path app = test::demo_paths(machine).app_dir;
    const fs::path elsewhere = machine.root() / "elsewhere";
    write_file(elsewhere / "mine.txt", "not a log");
    fs::remove_all(app / "logs");
    // logs itself is a link: the row is refused, the link and its target stay, and setup_scan
    // reports 0 bytes for logs.
    fs::create_directory_symlink(elsewhere, app / "logs");

    EXPECT_EQ(test::invoke_one(machine, "clean_cache", "{\"ids\":[\"logs\"]}").line,
              "ok {\"freed_bytes\":0,\"cleaned\":[],\"not_removed\":[" + not_followed("Logs") + "]}");
    EXPECT_EQ(read_file(elsewhere / "mine.txt"), "not a log");
    EXPECT_TRUE(fs::is_symlink(app / "logs"));
    const test::OrderedJson scan = test::invoke_one(machine, "setup_scan").value;
    EXPECT_EQ(scan["caches"][5]["id"], "logs");
    EXPECT_EQ(scan["caches"][5]["bytes"], 0);
}

// Swaps each folder for a link to `outside` and back, again and again.
class FolderSwapper {
public:
    // thread_ is declared last, so the thread starts only after folders_, outside_ and stop_ have
    // been initialized.
    FolderSwapper(std::vector<fs::path> folders, fs::path outside)
        : folders_(std::move(folders)), outside_(std::move(outside)), thread_([this] { run(); }) {}
    // run checks stop_ only between passes, so the pass in progress finishes and renames its
    // folders back before join returns.
    ~FolderSwapper() {
        stop_ = true;
        thread_.join();
    }

private:
    // For each folder: move it aside, put a link to outside in its place, yield so the cleanup can
    // run while the link stands, then remove the link and move the folder back. A folder that
    // cannot be renamed, such as one the cleanup already removed, is skipped.
    void run() {
        while (!stop_) {
            for (const fs::path& folder : folders_) {
                const fs::path aside = folder.string() + ".aside";
                if (::rename(folder.c_str(), aside.c_str()) != 0) continue;
                if (::symlink(outside_.c_str(), folder.c_str()) == 0) {
                    std::this_thread::yield();
                    ::unlink(folder.c_str());
                }
                ::rename(aside.c_str(), folder.c_str());
            }
        }
    }

    std::vector<fs::path> folders_;
    fs::path outside_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(CleanCache, FolderSwappedForALinkDuringTheCleanupIsNeverEntered) {
    TestMachine machine;
    const fs::path app = test::demo_paths(machine).app_dir;
    const fs::path logs = app / "logs";
    const fs::path outside = machine.root() / "outside";
    for (int i = 0; i < 20; ++i) write_file(outside / ("precious" + std::to_string(i)), "keep");

    // Each of the 60 runs rebuilds 8 two-level folder chains under logs, and the swapper gets logs
    // plus every folder of each chain. After each run all 20 files outside must be intact.
    for (int run = 0; run < 60; ++run) {
        std::vector<fs::path> swapped{logs};
        for (int f = 0; f < 8; ++f) {
            const fs::path folder = logs / ("folder" + std::to_string(f)) / "inner";
            for (int i = 0; i < 30; ++i) write_file(folder / ("entry" + std::to_string(i)), "log");
            swapped.push_back(folder.parent_path());
            swapped.push_back(folder);
        }
        {
            // The swapper lives only for the cleanup; its destructor joins the thread before the
            // checks.
            const FolderSwapper swapper(swapped, outside);
            ASSERT_TRUE(clean_cache({"logs"}).has_value());
        }
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(read_file(outside / ("precious" + std::to_string(i))), "keep")
                << "run " << run << ", file " << i;
        }
        // symlink_status does not follow links, so a link left in place of logs fails here.
        ASSERT_TRUE(fs::is_directory(fs::symlink_status(logs)));
    }
}

TEST(CleanCache, NeedsTheFivemFolder) {
    // The machine is built from an empty argument. clean_cache fails with the same error even when
    // asked for nothing.
    TestMachine machine({});
    EXPECT_EQ(clean_cache({}).error(), "FiveM install not found");
    EXPECT_EQ(clean_cache({"logs"}).error(), "FiveM install not found");
}

}  // namespace
}  // namespace norvik::setup
