// reg_query_info on the simulated machine: counts from registry.json. Reading
// needs no administrator.
#include "platform/platform.hpp"
#include "platform/sim/machine.hpp"
#include "platform/sim/registry_store.hpp"

namespace norvik::platform {

namespace {

// Counts the entries of a key's array member; a missing member or one that is not an array counts
// 0, so a key stored as {"name": "A"} reports 0 subkeys and 0 values.
std::uint32_t array_size(const nlohmann::json& key, const char* member) {
    const auto it = key.find(member);
    return it != key.end() && it->is_array() ? static_cast<std::uint32_t>(it->size()) : 0;
}

}  // namespace

// A missing machine environment and a missing key path both give file_not_found.
Result<RegKeyInfo> reg_query_info(Hive hive, std::string_view subkey) {
    auto machine = sim::Machine::from_env();
    if (!machine) return std::unexpected(os_error(win_error::file_not_found));
    nlohmann::json registry = sim::normalized_registry(machine->load("registry.json"));
    // Every hive other than local_machine reads from HKEY_CURRENT_USER; normalized_registry has
    // made both members objects, so indexing here never inserts.
    const char* member = hive == Hive::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    const nlohmann::json* key = sim::find_key(registry[member], sim::split_key_path(subkey));
    if (key == nullptr) return std::unexpected(os_error(win_error::file_not_found));
    return RegKeyInfo{array_size(*key, "keys"), array_size(*key, "values")};
}

}  // namespace norvik::platform
