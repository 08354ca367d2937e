/*
 * Builds the starting processes.json and reads the process list back from it, keeping the file's
 * order.
 */
#include "processes.hpp"

namespace norvik::winsim {

nlohmann::json empty_processes() {
    return {{"next_pid", first_pid}, {"processes", nlohmann::json::array()}};
}

std::vector<SimProcess> load_processes(const sim::Machine& machine) {
    const nlohmann::json state = machine.load(processes_file);
    std::vector<SimProcess> processes;
    // A missing or malformed file reads as no running processes rather than an error.
    if (!state.is_object() || !state.contains("processes") || !state["processes"].is_array()) {
        return processes;
    }
    for (const nlohmann::json& entry : state["processes"]) {
        if (!entry.is_object()) continue;
        const auto image = entry.find("image");
        const auto pid = entry.find("pid");
        // An entry whose pid is not a non-negative integer, such as a fractional or negative one,
        // or whose image is not a string, is dropped, while an unusable fps or memory_kb just
        // keeps its default.
        if (image == entry.end() || !image->is_string() || pid == entry.end() || !pid->is_number_unsigned()) {
            continue;
        }
        SimProcess process{image->get<std::string>(), pid->get<std::uint64_t>()};
        if (const auto fps = entry.find("fps"); fps != entry.end() && fps->is_number()) {
            process.fps = fps->get<double>();
        }
        if (const auto memory = entry.find("memory_kb"); memory != entry.end() && memory->is_number_unsigned()) {
            process.memory_kb = memory->get<std::uint64_t>();
        }
        processes.push_back(std::move(process));
    }
    return processes;
}

}  // namespace norvik::winsim
