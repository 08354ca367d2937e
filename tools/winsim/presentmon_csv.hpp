#pragma once
// The CSV of the simulated PresentMon: two header forms seen from the real
// tool, and the frames of one simulated process.
//
// machine.json chooses the form: "presentmon": {"csv_format": "1.x"} writes
// the 1.x columns with Dropped and msBetweenPresents; "2.x" writes the later
// columns without Dropped and with MsBetweenPresents. A value that does not
// apply is written NA.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace norvik::winsim {

enum class CsvFormat { v1, v2 };

inline constexpr const char* csv_format_v1 = "1.x";
inline constexpr const char* csv_format_v2 = "2.x";

// The form that machine.json chooses; 1.x when it names none.
CsvFormat csv_format_of(const nlohmann::json& settings);

std::string csv_header(CsvFormat format);

struct Frame {
    double time_ms = 0;                          // present time since the capture started
    std::optional<double> between_presents_ms;   // none for the first frame
    double in_present_ms = 0;
    double until_render_ms = 0;
    bool dropped = false;                        // never shown on the display
    std::optional<double> until_displayed_ms;    // none when dropped
    std::optional<double> between_display_ms;    // none when dropped or first shown
};

std::string csv_row(CsvFormat format, const std::string& image, std::uint64_t pid, const Frame& frame);

// The frames of one process: the nominal interval of its frame rate with a
// few percent of jitter, about one slow frame (about three intervals) in a
// hundred and one dropped frame in a hundred and fifty.
class FrameModel {
public:
    explicit FrameModel(std::uint64_t seed) : random_(seed) {}
    // The next frame at this frame rate (greater than 0).
    Frame next(double fps);

private:
    double uniform(double low, double high);

    std::mt19937_64 random_;
    double time_ms_ = 0;
    bool first_ = true;
    std::optional<double> last_display_ms_;
};

}  // namespace norvik::winsim
