/*
 * Turns a number into the raw registry form the journal stores for a REG_DWORD.
 */
#include "boost/journal_entry.hpp"

#include "platform/platform.hpp"

namespace norvik::boost {

OldValue dword_value(std::uint32_t number) {
    // Least significant byte first: 0x01020304 gives {04,03,02,01}, and 3 gives {3,0,0,0}.
    return {platform::reg_type::dword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

}  // namespace norvik::boost
