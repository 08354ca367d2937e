#pragma once
// The per-program DirectX settings text, "Name=value;Name=value;", of which
// the GPU preference is one entry among others (AutoHDREnable, ...).

#include <string>
#include <string_view>

namespace norvik::setup {

// The settings with the GpuPreference entry set to 2 (replacing the first
// one in its place, or appended) or, when !high_performance, removed. Other
// entries keep their text and order; empty entries and further GpuPreference
// entries are dropped. Every entry ends in ';'; no entry left gives "".
std::string with_gpu_preference(std::string_view settings, bool high_performance);

}  // namespace norvik::setup
