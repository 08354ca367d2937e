// The registry of the simulated machine: registry.json, read and written
// under the machine lock on every operation. A key handle holds the hive, the
// key's path and the access it was opened with; a key removed behind the
// handle's back answers 1018, as a key marked for deletion does on Windows.
#include "platform/platform.hpp"
#include "base/failure.hpp"
#include "platform/sim/machine.hpp"
#include "platform/sim/registry_store.hpp"
#include "platform/sim/refusal_faults.hpp"
#include "platform/sim/write_faults.hpp"

namespace norvik::platform {

// Holds no open system handle: every operation reloads registry.json, so two handles to one key
// see each other's changes.
struct RegKey::Impl {
    sim::Machine machine;
    std::string hive;  // member name in registry.json
    // Key names from the hive down; empty for the hive itself.
    std::vector<std::string> path;
    // The rights the key was opened with; operations test single bits of it.
    std::uint32_t access = 0;
};

RegKey::RegKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegKey::RegKey(RegKey&&) noexcept = default;
RegKey& RegKey::operator=(RegKey&&) noexcept = default;
RegKey::~RegKey() = default;

namespace {

using nlohmann::json;

constexpr const char* registry_file = "registry.json";

// Rights that change a key: set value, create subkey, create link, delete,
// write DAC, write owner, generic write, generic all.
constexpr std::uint32_t modifying_rights =
    0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000;

// Any hive other than local_machine is stored as HKEY_CURRENT_USER.
std::string hive_member(Hive hive) {
    return hive == Hive::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

bool is_machine_hive(const std::string& hive) {
    return hive == "HKEY_LOCAL_MACHINE";
}

// HKEY_LOCAL_MACHINE is read-only for a user who is not an administrator.
bool denied(const sim::Machine& machine, const std::string& hive, std::uint32_t access) {
    // Reading HKLM is always allowed; only access asking for any modifying right is denied to a
    // user who is not an administrator.
    return is_machine_hive(hive) && (access & modifying_rights) != 0 && !machine.is_admin();
}

json normalized(json registry) {
    return sim::normalized_registry(std::move(registry));
}

// registry[hive] adds the hive as a null member when it is absent, changing only this local copy.
json* find(json& registry, const std::string& hive, const std::vector<std::string>& path) {
    return sim::find_key(registry[hive], path);
}

// Appends the pieces of subkey that split_key_path gives to the parent's path, leaving base
// unchanged.
std::vector<std::string> joined(const std::vector<std::string>& base, std::string_view subkey) {
    std::vector<std::string> path = base;
    for (std::string& piece : sim::split_key_path(subkey)) path.push_back(std::move(piece));
    return path;
}

// The handle keeps its own copy of the machine, so it stays usable on its own.
RegKey make_key(const sim::Machine& machine, std::string hive, std::vector<std::string> path,
                std::uint32_t access) {
    return RegKey(std::make_unique<RegKey::Impl>(
        RegKey::Impl{machine, std::move(hive), std::move(path), access}));
}

Result<sim::Machine> current_machine() {
    auto machine = sim::Machine::from_env();
    // The text from_env gives is dropped; callers see only a missing file.
    if (!machine) return std::unexpected(os_error(win_error::file_not_found));
    return std::move(*machine);
}

// The open itself: the key must exist; write access under HKLM needs an administrator.
Result<RegKey> open_path(const sim::Machine& machine, const std::string& hive,
                         std::vector<std::string> path, std::uint32_t access) {
    // Existence is tested before access, so a missing key reports file_not_found even where write
    // access would also be denied.
    json registry = normalized(machine.load(registry_file));
    if (find(registry, hive, path) == nullptr) return std::unexpected(os_error(win_error::file_not_found));
    if (denied(machine, hive, access)) return std::unexpected(os_error(win_error::access_denied));
    return make_key(machine, hive, std::move(path), access);
}

// Opens the key, creating the missing pieces; `may_create` tells whether the
// caller's handle allows creating a subkey.
Result<RegKey> create_path(const sim::Machine& machine, const std::string& hive,
                           std::vector<std::string> path, std::uint32_t access, bool may_create) {
    // The lock spans the load, the creation and the store, so no other process can change
    // registry.json between them; the nested load and store locks are no-ops in this thread.
    sim::MachineLock lock(machine);
    json registry = normalized(machine.load(registry_file));
    if (find(registry, hive, path) == nullptr) {
        // Creating always needs the modifying rights, whatever access was asked; an existing key
        // is checked only against the access requested.
        if (!may_create || denied(machine, hive, modifying_rights)) {
            return std::unexpected(os_error(win_error::access_denied));
        }
        // create_key adds every missing piece of the path to this copy, which is then stored as a
        // whole.
        sim::create_key(registry[hive], path);
        sim_detail::CountedWrite write;
        NORVIK_TRY(machine.store(registry_file, registry));
    } else if (denied(machine, hive, access)) {
        return std::unexpected(os_error(win_error::access_denied));
    }
    return make_key(machine, hive, std::move(path), access);
}

// True when the key's access has any bit of right.
bool allows(const RegKey& key, std::uint32_t right) {
    return (key.impl().access & right) != 0;
}

// Runs `change` on the key's JSON under the lock and stores the registry when
// it succeeds. 1018 when the key is gone.
template <class Change>
Result<void> change_key(const RegKey& key, Change&& change) {
    const RegKey::Impl& impl = key.impl();
    sim::MachineLock lock(impl.machine);
    json registry = normalized(impl.machine.load(registry_file));
    // The path is looked up again in the freshly loaded registry, so a key removed since the
    // handle was opened answers key_deleted.
    json* node = find(registry, impl.hive, impl.path);
    if (node == nullptr) return std::unexpected(os_error(win_error::key_deleted));
    // The change edits the node in place inside the loaded copy; registry.json is stored only when
    // it succeeds, so a failed change leaves the file as it was.
    Result<void> result = change(*node);
    if (result) {
        sim_detail::CountedWrite write;
        NORVIK_TRY(impl.machine.store(registry_file, registry));
    }
    return result;
}

}  // namespace

Result<RegKey> reg_open(Hive hive, std::string_view subkey, std::uint32_t access) {
    auto machine = current_machine();
    if (!machine) return failure_of(machine);
    return open_path(*machine, hive_member(hive), sim::split_key_path(subkey), access);
}

Result<RegKey> reg_open(const RegKey& parent, std::string_view subkey, std::uint32_t access) {
    const RegKey::Impl& impl = parent.impl();
    // The parent is checked first so that a removed parent answers key_deleted rather than the
    // file_not_found the joined path would give.
    json registry = normalized(impl.machine.load(registry_file));
    if (find(registry, impl.hive, impl.path) == nullptr) {
        return std::unexpected(os_error(win_error::key_deleted));
    }
    return open_path(impl.machine, impl.hive, joined(impl.path, subkey), access);
}

Result<RegKey> reg_create(Hive hive, std::string_view subkey, std::uint32_t access) {
    auto machine = current_machine();
    if (!machine) return failure_of(machine);
    return create_path(*machine, hive_member(hive), sim::split_key_path(subkey), access, true);
}

Result<RegKey> reg_create(const RegKey& parent, std::string_view subkey, std::uint32_t access) {
    const RegKey::Impl& impl = parent.impl();
    {
        json registry = normalized(impl.machine.load(registry_file));
        if (find(registry, impl.hive, impl.path) == nullptr) {
            return std::unexpected(os_error(win_error::key_deleted));
        }
    }
    // The parent's create_sub_key right decides whether missing keys may be created; a create from
    // a hive root may always create.
    return create_path(impl.machine, impl.hive, joined(impl.path, subkey), access,
                       allows(parent, key_access::create_sub_key));
}

Result<RegValue> reg_query(const RegKey& key, std::string_view name) {
    // Rights and refusals are checked before the registry is read; a refusal matches the value's
    // name.
    if (!allows(key, key_access::query_value) || sim_detail::refused("reg_query", name)) {
        return std::unexpected(os_error(win_error::access_denied));
    }
    const RegKey::Impl& impl = key.impl();
    json registry = normalized(impl.machine.load(registry_file));
    json* node = find(registry, impl.hive, impl.path);
    if (node == nullptr) return std::unexpected(os_error(win_error::key_deleted));
    const json* value = sim::find_value(*node, name);
    // A missing value answers file_not_found, unlike a missing key's key_deleted.
    if (value == nullptr) return std::unexpected(os_error(win_error::file_not_found));
    return RegValue{sim::value_type(*value), sim::value_data(*value)};
}

Result<void> reg_set(const RegKey& key, std::string_view name, const RegValue& value) {
    // The value is written through change_key, so it is stored only while the key still exists.
    if (!allows(key, key_access::set_value) || sim_detail::refused("reg_set", name)) {
        return std::unexpected(os_error(win_error::access_denied));
    }
    return change_key(key, [&](json& node) -> Result<void> {
        sim::set_value(node, name, value.type, value.data);
        return {};
    });
}

Result<void> reg_delete_value(const RegKey& key, std::string_view name) {
    // Only the set_value right is checked here; no refusal list applies to deleting a value.
    if (!allows(key, key_access::set_value)) return std::unexpected(os_error(win_error::access_denied));
    return change_key(key, [&](json& node) -> Result<void> {
        if (!sim::delete_value(node, name)) return std::unexpected(os_error(win_error::file_not_found));
        return {};
    });
}

Result<void> reg_delete_key(const RegKey& parent, std::string_view subkey) {
    // The key itself ("") is not deleted through its own handle here.
    std::vector<std::string> relative = sim::split_key_path(subkey);
    // An empty or separator-only subkey names the key itself, which this function does not delete.
    if (relative.empty()) return std::unexpected(os_error(win_error::invalid_parameter));
    // The last piece is the key to remove; the pieces before it lead to the key that holds it.
    const std::string leaf = relative.back();
    relative.pop_back();
    const RegKey::Impl& impl = parent.impl();
    return change_key(parent, [&](json& node) -> Result<void> {
        json* holder = sim::find_key(node, relative);
        json* target = holder == nullptr ? nullptr : sim::find_key(*holder, {leaf});
        if (target == nullptr) return std::unexpected(os_error(win_error::file_not_found));
        // The existence test comes first, so a missing subkey reports file_not_found even for a
        // user who may not write HKLM.
        if (denied(impl.machine, impl.hive, modifying_rights)) {
            return std::unexpected(os_error(win_error::access_denied));
        }
        const auto sub = target->find("keys");
        // A key that still has subkeys is refused with access denied; only a key with no subkeys
        // is removed.
        if (sub != target->end() && sub->is_array() && !sub->empty()) {
            return std::unexpected(os_error(win_error::access_denied));
        }
        json& keys = (*holder)["keys"];
        // The entry is found by comparing addresses with target, so only that exact key is erased
        // even where two entries look alike.
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            if (&*it == target) {
                keys.erase(it);
                break;
            }
        }
        return {};
    });
}

Result<std::string> reg_enum_key(const RegKey& key, std::uint32_t index) {
    if (!allows(key, key_access::enumerate_sub_keys)) {
        return std::unexpected(os_error(win_error::access_denied));
    }
    const RegKey::Impl& impl = key.impl();
    json registry = normalized(impl.machine.load(registry_file));
    json* node = find(registry, impl.hive, impl.path);
    if (node == nullptr) return std::unexpected(os_error(win_error::key_deleted));
    const auto keys = node->find("keys");
    // An index at or past the number of subkeys answers no_more_items, which ends an enumeration
    // loop.
    if (keys == node->end() || !keys->is_array() || index >= keys->size()) {
        return std::unexpected(os_error(win_error::no_more_items));
    }
    const json& entry = (*keys)[index];
    const auto name = entry.is_object() ? entry.find("name") : entry.end();
    // An entry with no string name gives an empty name instead of an error.
    if (name == entry.end() || !name->is_string()) return std::string();
    return name->get<std::string>();
}

}  // namespace norvik::platform
