#pragma once
// A simulated Windows machine: one folder shared by the program and the
// simulated tools (winsim). Every state file is JSON, read and replaced under
// the machine's file lock; a replacement is platform::replace_file's.
//
// Files of a machine folder:
//   machine.json    user, admin flag, memory, environment, known folders, faults
//   registry.json   both hives (see registry_store.hpp)
//   power.json      power schemes, the active one, setting values
//   services.json   services and their states
//   processes.json  running simulated processes
//   counters.json   counts the core's side effects (tool runs, purges, timer)
//   ramdisks.json   attached RAM disks
//   tools.log       one JSON line per tool run: {"tool","args","exit_code"}
//   drives/<L>/     the drive L: (drives/C holds Users and Windows/System32)

#include "platform/platform.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace norvik::sim {

inline constexpr const char* machine_env = "NORVIK_MACHINE";

class Machine;

// Holds the machine's exclusive file lock (platform::FileLock on .lock) while alive.
// Other processes and other threads wait for it; within one thread a nested
// lock of the same machine (say, a Machine call inside update()) is a no-op.
class MachineLock {
public:
    explicit MachineLock(const Machine& machine);
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
    ~MachineLock();

private:
    std::optional<platform::FileLock> lock_;
    std::filesystem::path::string_type root_;
};

class Machine {
public:
    explicit Machine(std::filesystem::path root);
    // The machine named by NORVIK_MACHINE; an error text when it is unset or
    // names no machine folder.
    [[nodiscard]] static std::expected<Machine, std::string> from_env();

    const std::filesystem::path& root() const { return root_; }
    // drives/<L> for A..Z (either case); any other character maps to a
    // folder that never exists.
    std::filesystem::path drive(char letter) const;
    std::filesystem::path system32() const;

    // Locked whole-file access. load gives null for a missing or broken file;
    // store fails with the system's error when the file cannot be replaced.
    nlohmann::json load(std::string_view file) const;
    platform::Result<void> store(std::string_view file, const nlohmann::json& value) const;

    // Lock, load, change, and store when change returned normally and changed
    // the value. Returns what change returns, or the store's failure: a tool
    // whose state cannot be written has not done its work.
    template <class Change>
    auto update(std::string_view file, Change&& change) const
        -> platform::Result<std::invoke_result_t<Change&, nlohmann::json&>> {
        MachineLock lock(*this);
        nlohmann::json value = load_unlocked(file);
        const nlohmann::json loaded = value;
        const auto store_changed = [&]() -> platform::Result<void> {
            if (value == loaded) return {};
            return store_unlocked(file, value);
        };
        if constexpr (std::is_void_v<std::invoke_result_t<Change&, nlohmann::json&>>) {
            change(value);
            return store_changed();
        } else {
            auto result = change(value);
            if (auto stored = store_changed(); !stored) return std::unexpected(stored.error());
            return result;
        }
    }

    // Shortcuts into machine.json.
    bool is_admin() const;
    nlohmann::json settings() const;  // the whole machine.json

    // Adds one to a counter in counters.json and returns the new count.
    std::uint64_t bump_counter(std::string_view name) const;
    std::uint64_t counter(std::string_view name) const;

    // Appends {"tool","args","exit_code"} to tools.log.
    void log_tool_run(std::string_view tool, const std::vector<std::string>& args,
                      int exit_code) const;

private:
    // The file access of load and store, for use inside one MachineLock.
    nlohmann::json load_unlocked(std::string_view file) const;
    platform::Result<void> store_unlocked(std::string_view file, const nlohmann::json& value) const;

    std::filesystem::path root_;
};

}  // namespace norvik::sim
