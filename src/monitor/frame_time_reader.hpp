#pragma once
// The frame-time reader: PresentMon's CSV output, line by line, into a
// FrameTimeBuffer.

#include "monitor/frame_time_buffer.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norvik::monitor {

// Accepted frame times: at least 0.01 ms and below 10000 ms.
inline constexpr float MIN_FRAME_MS = 0.01f;
inline constexpr float MAX_FRAME_MS = 10000.0f;
// The reader reads the stream in chunks of up to this many bytes.
inline constexpr std::size_t READ_CHUNK_BYTES = 8192;
// A longer line cannot be PresentMon's; it is skipped whole instead of held.
inline constexpr std::size_t MAX_LINE_BYTES = 64 * 1024;

// A decimal number as single precision: optional sign, digits with an
// optional point, optional exponent, or the words inf, infinity and nan
// (any case). Nothing else may surround it.
std::optional<float> parse_float(std::string_view text);

// The column logic of one CSV stream: the first line with a msBetweenPresents
// field is the header; every later line is a frame row.
class FrameLineParser {
public:
    // The accepted frame time of one line (without its line end), if any.
    std::optional<float> parse_line(std::string_view line);
    bool has_header() const { return frame_column_.has_value(); }

private:
    void read_header(std::string_view line);
    std::optional<float> read_row(std::string_view line) const;

    std::optional<std::size_t> frame_column_;
    std::optional<std::size_t> dropped_column_;
};

// Splits a byte stream into lines (a line feed ends a line; a carriage return
// just before it is dropped) and appends each accepted frame time to the buffer.
class FrameTimeReader {
public:
    explicit FrameTimeReader(FrameTimeBuffer& buffer) : buffer_(buffer) {}

    // Feeds the next bytes of the stream. False once a line that is not valid
    // UTF-8 has ended the reading; later bytes are then ignored.
    bool feed(std::string_view bytes);
    // The end of the stream: a last line without a line feed still counts.
    void finish();

private:
    void take_line(std::string_view line);
    void keep_partial(std::string_view bytes);

    FrameTimeBuffer& buffer_;
    FrameLineParser parser_;
    std::string partial_;   // bytes of a line that has not ended yet
    bool overlong_ = false; // the current line passed MAX_LINE_BYTES: skip to its end
    bool stopped_ = false;
};

// The reader thread's body: reads the stream to its end, a read error or the
// first line that is not valid UTF-8, then closes the stream and lets go of
// its share of the buffer.
void read_frame_times(platform::OutputStream output, std::shared_ptr<FrameTimeBuffer> buffer);

}  // namespace norvik::monitor
