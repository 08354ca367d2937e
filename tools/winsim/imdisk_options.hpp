#pragma once
// The command line of the simulated imdisk: -a (attach) or -D/-d (detach),
// -s SIZE, -m L:, -p "FORMAT PARAMETERS".

#include "tools.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace norvik::winsim {

enum class ImdiskAction { attach, detach, force_detach };

struct ImdiskOptions {
    ImdiskAction action = ImdiskAction::attach;
    std::optional<std::uint64_t> size_bytes;
    std::optional<std::string> mount_point;  // as given; see parse_mount_point
    std::optional<std::string> format;  // the -p text, e.g. "/fs:ntfs /q /y /v:LABEL"
};

// Absent when the command line is not understood.
std::optional<ImdiskOptions> parse_imdisk_options(const Args& args);

// "2048M", "4G", "65536": bytes, with K, M, G, T as binary units (either case).
std::optional<std::uint64_t> parse_imdisk_size(const std::string& text);
// "R:" or "R:\" -> 'R'.
std::optional<char> parse_mount_point(const std::string& text);
// The value of a "/name:value" switch of the format parameters.
std::optional<std::string> format_switch(const std::string& format, const std::string& name);

}  // namespace norvik::winsim
