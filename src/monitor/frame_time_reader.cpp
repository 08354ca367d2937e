/*
 * Turns a stream of comma-separated lines into frame times. read_frame_times feeds chunks to a
 * FrameTimeReader, which cuts and joins lines, skips overlong ones and stops on invalid UTF-8. It
 * hands each line to a FrameLineParser, which finds the frame-time column in a header and then
 * pushes each accepted row value to the buffer.
 */
#include "monitor/frame_time_reader.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace norvik::monitor {
namespace {

constexpr std::string_view frame_time_name = "msbetweenpresents";
constexpr std::string_view dropped_name = "dropped";

// The fields at two positions of a comma-separated line, when the line has them.
struct TwoFields {
    std::optional<std::string_view> first;
    std::optional<std::string_view> second;
};

// Splits only as far as the larger wanted index, so a line that ends sooner leaves that field
// absent, as for "a,b" with first 3.
TwoFields fields_at(std::string_view line, std::size_t first, std::optional<std::size_t> second) {
    TwoFields found;
    const std::size_t last = std::max(first, second.value_or(0));
    std::size_t index = 0;
    std::size_t start = 0;
    while (index <= last) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        const std::string_view field = line.substr(start, end - start);
        if (index == first) found.first = field;
        if (second && index == *second) found.second = field;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
        ++index;
    }
    return found;
}

std::optional<std::size_t> find_field(std::string_view line, std::string_view name) {
    std::size_t index = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        if (equals_ignoring_ascii_case(line.substr(start, end - start), name)) return index;
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
        ++index;
    }
}

}  // namespace

std::optional<float> parse_float(std::string_view text) {
    bool negative = false;
    // The sign is taken here because from_chars reads no leading plus; a second sign after it is
    // refused below.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    if (equals_ignoring_ascii_case(text, "inf") || equals_ignoring_ascii_case(text, "infinity")) {
        return negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    }
    if (equals_ignoring_ascii_case(text, "nan")) return std::numeric_limits<float>::quiet_NaN();
    // Only digits, a point and an exponent remain; from_chars checks their order.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    });
    if (!plain) return std::nullopt;
    float value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A failed or out-of-range conversion ("1e50" exceeds a float) and any unread trailing text
    // both give no value.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<float> FrameLineParser::parse_line(std::string_view line) {
    line = trim_space(line);
    if (!frame_column_) {
        read_header(line);
        return std::nullopt;
    }
    return read_row(line);
}

void FrameLineParser::read_header(std::string_view line) {
    frame_column_ = find_field(line, frame_time_name);
    if (frame_column_) dropped_column_ = find_field(line, dropped_name);
}

std::optional<float> FrameLineParser::read_row(std::string_view line) const {
    const TwoFields fields = fields_at(line, *frame_column_, dropped_column_);
    // A row marked dropped is skipped even when its time is valid.
    if (fields.second && trim_space(*fields.second) == "1") return std::nullopt;
    if (!fields.first) return std::nullopt;
    const std::optional<float> ms = parse_float(trim_space(*fields.first));
    // Written as a negated range so that NaN, which fails every comparison, is refused too; 0.005
    // and 10000 also fall outside.
    if (!ms || !(*ms >= MIN_FRAME_MS && *ms < MAX_FRAME_MS)) return std::nullopt;
    return ms;
}

bool FrameTimeReader::feed(std::string_view bytes) {
    while (!stopped_ && !bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            keep_partial(bytes);
            break;
        }
        const std::string_view line = bytes.substr(0, newline);
        bytes.remove_prefix(newline + 1);
        // With nothing pending, the line is taken straight from the chunk without copying; one
        // over MAX_LINE_BYTES is dropped.
        if (partial_.empty() && !overlong_) {
            if (line.size() <= MAX_LINE_BYTES) take_line(line);
            continue;
        }
        // Otherwise the line ends a pending one: its tail is appended, which may mark it overlong,
        // and the joined text is taken unless it was.
        keep_partial(line);
        const bool skip = overlong_;
        overlong_ = false;
        const std::string whole = std::move(partial_);
        // A moved-from string's content is unspecified, hence the clear.
        partial_.clear();
        if (!skip) take_line(whole);
    }
    return !stopped_;
}

void FrameTimeReader::finish() {
    if (stopped_ || overlong_ || partial_.empty()) return;
    std::string last = std::move(partial_);
    partial_.clear();
    take_line(last);
}

void FrameTimeReader::keep_partial(std::string_view bytes) {
    if (overlong_) return;
    // With 60000 pending bytes, 6000 more exceed 65536, so the line is marked and the rest of it
    // is discarded up to its line feed.
    if (partial_.size() + bytes.size() > MAX_LINE_BYTES) {
        overlong_ = true;
        partial_.clear();
        return;
    }
    partial_.append(bytes);
}

void FrameTimeReader::take_line(std::string_view line) {
    // One invalid line ends the reading of the whole stream; feed and finish take nothing more.
    if (!is_valid_utf8(line)) {
        stopped_ = true;
        return;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const auto ms = parser_.parse_line(line)) buffer_.push(*ms);
}

void read_frame_times(platform::OutputStream output, std::shared_ptr<FrameTimeBuffer> buffer) {
    // The reader refers into the buffer, which this function's shared_ptr keeps alive.
    FrameTimeReader reader(*buffer);
    std::array<char, READ_CHUNK_BYTES> chunk{};
    while (true) {
        const auto got = output.read(chunk);
        if (!got || *got == 0) break;
        // A read error or the end of the stream breaks out to finish the last line; a stop on
        // invalid UTF-8 returns without it.
        if (!reader.feed(std::string_view(chunk.data(), *got))) return;
    }
    reader.finish();
}

}  // namespace norvik::monitor
