#pragma once
// monitor_start's steps, with the start of the reader thread as a parameter.

#include "common/command_result.hpp"
#include "common/resource_dir.hpp"
#include "monitor/frame_time_buffer.hpp"
#include "platform/platform.hpp"

#include <expected>
#include <memory>
#include <string>

namespace norvik::monitor {

// Starts the reader thread on the stream and the buffer; the error text when
// the thread cannot be started.
using ReaderStarter = std::expected<void, std::string> (*)(platform::OutputStream output,
                                                           std::shared_ptr<FrameTimeBuffer> buffer);

// A detached thread running read_frame_times.
[[nodiscard]] std::expected<void, std::string> start_reader_thread(platform::OutputStream output,
                                                     std::shared_ptr<FrameTimeBuffer> buffer);

// The checks and the start of a capture. When the reader thread cannot be
// started, PresentMon is terminated, nothing is recorded and the answer is
// "PresentMon reader failed to start: " with the error text.
[[nodiscard]] CommandResult start_capture(const ResourceDirLookup& resource_dir, ReaderStarter start_reader);

}  // namespace norvik::monitor
