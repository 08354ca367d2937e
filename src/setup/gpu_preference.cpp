/*
 * Rebuilds the semicolon-separated settings entry by entry. It drops empty entries and every
 * GpuPreference entry, then writes the high-performance entry once: at the first old entry's
 * place, or at the end.
 */
#include "setup/gpu_preference.hpp"

namespace norvik::setup {

namespace {

constexpr std::string_view preference_name = "GpuPreference=";
constexpr std::string_view high_performance_entry = "GpuPreference=2";

}  // namespace

std::string with_gpu_preference(std::string_view settings, bool high_performance) {
    std::string result;
    bool placed = false;
    while (!settings.empty()) {
        const std::size_t end = settings.find(';');
        const std::string_view entry = settings.substr(0, end);
        settings = end == std::string_view::npos ? std::string_view{} : settings.substr(end + 1);
        if (entry.empty()) continue;
        if (entry.starts_with(preference_name)) {
            // placed is set even when high_performance is false, so the append after the loop runs
            // only when no old entry existed. For example, "A=1;GpuPreference=0;B=2" with true
            // gives "A=1;GpuPreference=2;B=2;".
            if (high_performance && !placed) result.append(high_performance_entry).push_back(';');
            placed = true;
            continue;
        }
        result.append(entry).push_back(';');
    }
    if (high_performance && !placed) result.append(high_performance_entry).push_back(';');
    return result;
}

}  // namespace norvik::setup
