// Fuzzes the readers of the Windows tools' output: tasklist's CSV, sc query,
// powercfg's active scheme and setting index.
#include "boost/boost_constants.hpp"
#include "boost/tool_output_parsers.hpp"
#include "common/fivem_detect.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& image : norvik::parse_tasklist(text)) {
        if (!image.starts_with("FiveM")) std::abort();
    }
    (void)norvik::boost::parse_scheme_guid(text);
    (void)norvik::boost::parse_service_state(text);
    (void)norvik::boost::parse_ac_setting_index(text, norvik::boost::MIN_CORES_SETTING_GUID);
    (void)norvik::boost::names_guid(text, norvik::boost::MIN_CORES_SETTING_GUID);
    return 0;
}
