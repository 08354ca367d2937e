/*
 * Turns simulated frames into PresentMon CSV text: csv_format_of picks the column form from the
 * machine settings, csv_header gives its header and csv_row formats one Frame. FrameModel keeps
 * the present time and last display time between calls, so one model must yield a capture's frames
 * in order; the same seed gives the same frames.
 */
#include "presentmon_csv.hpp"

#include <cstdio>

namespace norvik::winsim {

namespace {

constexpr const char* header_v1 =
    "Application,ProcessID,SwapChainAddress,Runtime,SyncInterval,PresentFlags,Dropped,"
    "TimeInSeconds,msInPresentAPI,msBetweenPresents,AllowsTearing,PresentMode,"
    "msUntilRenderComplete,msUntilDisplayed,msBetweenDisplayChange";
constexpr const char* header_v2 =
    "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,"
    "AllowsTearing,PresentMode,TimeInMs,MsBetweenSimulationStart,MsBetweenPresents,"
    "MsBetweenDisplayChange,MsInPresentAPI,MsUntilDisplayed";
constexpr const char* present_mode = "Hardware: Independent Flip";

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ms(const std::optional<double>& value) { return value ? fixed(*value, 4) : "NA"; }

// Each pid gets its own address, the base plus 16 per pid, printed as 16 upper-case hex digits;
// pid 1 gives the base plus 0x10.
std::string swap_chain(std::uint64_t pid) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX",
                  static_cast<unsigned long long>(0x0000021A6C4F0000ull + pid * 0x10));
    return text;
}

}  // namespace

// Only the exact string "2.x" selects v2; a missing or non-object section, or any other value
// including a non-string, falls back to v1.
CsvFormat csv_format_of(const nlohmann::json& settings) {
    if (!settings.is_object()) return CsvFormat::v1;
    const auto presentmon = settings.find("presentmon");
    if (presentmon == settings.end() || !presentmon->is_object()) return CsvFormat::v1;
    const auto format = presentmon->find("csv_format");
    if (format != presentmon->end() && *format == csv_format_v2) return CsvFormat::v2;
    return CsvFormat::v1;
}

std::string csv_header(CsvFormat format) { return format == CsvFormat::v1 ? header_v1 : header_v2; }

std::string csv_row(CsvFormat format, const std::string& image, std::uint64_t pid, const Frame& frame) {
    const std::string lead = image + "," + std::to_string(pid) + "," + swap_chain(pid);
    if (format == CsvFormat::v1) {
        // Runtime, SyncInterval and PresentFlags are fixed as DXGI,0,0 and AllowsTearing as 0;
        // TimeInSeconds is milliseconds over 1000 with 7 decimals, so 16.6667 ms prints 0.0166667.
        return lead + ",DXGI,0,0," + (frame.dropped ? "1" : "0") + "," + fixed(frame.time_ms / 1000, 7) +
               "," + fixed(frame.in_present_ms, 4) + "," + ms(frame.between_presents_ms) + ",0," +
               present_mode + "," + fixed(frame.until_render_ms, 4) + "," + ms(frame.until_displayed_ms) +
               "," + ms(frame.between_display_ms);
    }
    // The 2.x order has no Dropped column, puts PresentMode before the times and always writes NA
    // for MsBetweenSimulationStart.
    return lead + ",DXGI,0,0,0," + present_mode + "," + fixed(frame.time_ms, 4) + ",NA," +
           ms(frame.between_presents_ms) + "," + ms(frame.between_display_ms) + "," +
           fixed(frame.in_present_ms, 4) + "," + ms(frame.until_displayed_ms);
}

double FrameModel::uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
}

Frame FrameModel::next(double fps) {
    // At 60 fps the nominal 16.667 ms becomes 16.0 to 17.33 ms; one draw in a hundred is stretched
    // 2.5 to 3.5 times, to between 40 and about 61 ms.
    double interval = 1000.0 / fps * uniform(0.96, 1.04);
    if (uniform(0, 1) < 1.0 / 100) interval *= uniform(2.5, 3.5);
    Frame frame;
    // The first frame's interval is drawn but discarded, so that frame sits at time 0 with no
    // between_presents_ms.
    if (!first_) {
        time_ms_ += interval;
        frame.between_presents_ms = interval;
    }
    first_ = false;
    frame.time_ms = time_ms_;
    frame.in_present_ms = uniform(0.05, 0.12);
    frame.until_render_ms = uniform(0.8, 1.6);
    frame.dropped = uniform(0, 1) < 1.0 / 150;
    if (!frame.dropped) {
        // A dropped frame gets no display time and leaves last_display_ms_ alone, so the next
        // shown frame's between_display_ms spans across it.
        frame.until_displayed_ms = frame.until_render_ms + uniform(4.0, 8.0);
        const double shown = frame.time_ms + *frame.until_displayed_ms;
        if (last_display_ms_) frame.between_display_ms = shown - *last_display_ms_;
        last_display_ms_ = shown;
    }
    return frame;
}

}  // namespace norvik::winsim
