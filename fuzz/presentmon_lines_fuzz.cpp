// Fuzzes the PresentMon line reader, fed in pieces as a pipe delivers them.
// Every frame time it keeps lies in the accepted range.
#include "monitor/frame_time_buffer.hpp"
#include "monitor/frame_time_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace norvik::monitor;
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)parse_float(rest.substr(0, 32));
    FrameTimeBuffer buffer;
    FrameTimeReader reader(buffer);
    while (!rest.empty()) {
        const std::string_view bytes = rest.substr(0, piece);
        rest.remove_prefix(bytes.size());
        if (!reader.feed(bytes)) break;
    }
    reader.finish();
    buffer.with_samples([](const SampleView& samples) {
        for (const float ms : samples.slots) {
            if (!(ms >= MIN_FRAME_MS && ms < MAX_FRAME_MS)) std::abort();
        }
        return 0;
    });
    return 0;
}
