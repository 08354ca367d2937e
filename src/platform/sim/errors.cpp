// Windows' error texts for the codes the simulation produces itself.
#include "platform/platform.hpp"

#include <array>

namespace norvik::platform {

namespace {

struct Message {
    std::uint32_t code;
    const char* text;
};

constexpr std::array<Message, 15> messages{{
    {1, "Incorrect function."},
    {win_error::file_not_found, "The system cannot find the file specified."},
    {win_error::path_not_found, "The system cannot find the path specified."},
    {win_error::access_denied, "Access is denied."},
    {win_error::invalid_handle, "The handle is invalid."},
    {win_error::not_enough_memory, "Not enough memory resources are available to process this command."},
    {win_error::sharing_violation,
     "The process cannot access the file because it is being used by another process."},
    {win_error::file_exists, "The file exists."},
    {win_error::invalid_parameter, "The parameter is incorrect."},
    {win_error::dir_not_empty, "The directory is not empty."},
    {win_error::already_exists, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {win_error::no_more_items, "No more data is available."},
    {win_error::key_deleted, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1060, "The specified service does not exist as an installed service."},
}};

OsError make_error(std::uint32_t code, const std::string& message) {
    return OsError{code, message + " (os error " + std::to_string(code) + ")"};
}

}  // namespace

std::string system_message(std::uint32_t code) {
    for (const Message& message : messages) {
        if (message.code == code) return message.text;
    }
    return "Unknown error " + std::to_string(code) + ".";
}

OsError os_error(std::uint32_t code) {
    return make_error(code, system_message(code));
}

OsError os_error(const std::error_code& ec) {
    return make_error(static_cast<std::uint32_t>(ec.value()), ec.message());
}

}  // namespace norvik::platform
