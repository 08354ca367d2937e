// The registry through the W functions; each call's own code is the error.
#include "platform/win32/win32.hpp"

#include "base/failure.hpp"

#include <vector>

namespace norvik::platform {

// Owns one open HKEY and closes it when destroyed; copying is deleted so two owners never close
// the same key, and a null key is never closed.
struct RegKey::Impl {
    HKEY key = nullptr;
    explicit Impl(HKEY opened) : key(opened) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (key != nullptr) ::RegCloseKey(key);
    }
};

// The moves and destructor are defined here, where Impl is a complete type, since std::unique_ptr
// must see the full type to destroy it; a moved-from RegKey holds no Impl.
RegKey::RegKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegKey::RegKey(RegKey&&) noexcept = default;
RegKey& RegKey::operator=(RegKey&&) noexcept = default;
RegKey::~RegKey() = default;

namespace {

using win32::error_of;
using win32::widen;

// Any hive other than local_machine maps to HKEY_CURRENT_USER.
HKEY root_of(Hive hive) { return hive == Hive::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

RegKey wrap(HKEY key) { return RegKey(std::make_unique<RegKey::Impl>(key)); }

// The registry functions return their code instead of setting the thread's last error, so the
// status itself becomes the error; a missing subkey fails here rather than being made.
Result<RegKey> open_under(HKEY parent, std::string_view subkey, std::uint32_t access) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(parent, widen(subkey).c_str(), 0, access, &key);
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return wrap(key);
}

// Opens the subkey, making it and any missing keys above it if needed, as a persistent key;
// whether it existed before is not reported.
Result<RegKey> create_under(HKEY parent, std::string_view subkey, std::uint32_t access) {
    HKEY key = nullptr;
    const LSTATUS status = ::RegCreateKeyExW(parent, widen(subkey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             access, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return wrap(key);
}

}  // namespace

Result<RegKey> reg_open(Hive hive, std::string_view subkey, std::uint32_t access) {
    return open_under(root_of(hive), subkey, access);
}

Result<RegKey> reg_open(const RegKey& parent, std::string_view subkey, std::uint32_t access) {
    return open_under(parent.impl().key, subkey, access);
}

Result<RegKey> reg_create(Hive hive, std::string_view subkey, std::uint32_t access) {
    return create_under(root_of(hive), subkey, access);
}

Result<RegKey> reg_create(const RegKey& parent, std::string_view subkey, std::uint32_t access) {
    return create_under(parent.impl().key, subkey, access);
}

// The value may grow between the size query and the read: ask again on 234.
Result<RegValue> reg_query(const RegKey& key, std::string_view name) {
    // Widened once and reused by every query below.
    const std::wstring wide = widen(name);
    DWORD size = 0;
    DWORD type = 0;
    // The first call passes no buffer and learns only the type and the byte size.
    LSTATUS status = ::RegQueryValueExW(key.impl().key, wide.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    RegValue value;
    // Each ERROR_MORE_DATA leaves in size the bytes now needed, which the next pass allocates: a
    // value of 10 bytes that grew to 12 fails once, then reads with 12. Eight passes bound a value
    // that keeps growing.
    for (int attempt = 0; attempt < 8; ++attempt) {
        value.data.resize(size);
        status = ::RegQueryValueExW(key.impl().key, wide.c_str(), nullptr, &type,
                                    value.data.empty() ? nullptr : value.data.data(), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
        // Trims to the bytes actually written, which may be fewer than the buffer if the value
        // shrank.
        value.data.resize(size);
        value.type = type;
        return value;
    }
    return std::unexpected(error_of(ERROR_MORE_DATA));
}

Result<void> reg_set(const RegKey& key, std::string_view name, const RegValue& value) {
    // A size over MAXDWORD would be cut by the DWORD cast below, so it is refused first.
    if (value.data.size() > MAXDWORD) return std::unexpected(error_of(ERROR_INVALID_PARAMETER));
    // Empty data passes a null pointer with length 0.
    const LSTATUS status = ::RegSetValueExW(key.impl().key, widen(name).c_str(), 0, value.type,
                                            value.data.empty() ? nullptr : value.data.data(),
                                            static_cast<DWORD>(value.data.size()));
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return {};
}

Result<void> reg_delete_value(const RegKey& key, std::string_view name) {
    const LSTATUS status = ::RegDeleteValueW(key.impl().key, widen(name).c_str());
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return {};
}

// Removes only the named subkey of parent; the system refuses a subkey that still has subkeys of
// its own, and its code is then the error.
Result<void> reg_delete_key(const RegKey& parent, std::string_view subkey) {
    const LSTATUS status = ::RegDeleteKeyW(parent.impl().key, widen(subkey).c_str());
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return {};
}

Result<std::string> reg_enum_key(const RegKey& key, std::uint32_t index) {
    wchar_t name[256];  // a key name has at most 255 characters
    // In, the buffer's room counting the terminating NUL; out, the characters written without it.
    DWORD length = 256;
    const LSTATUS status =
        ::RegEnumKeyExW(key.impl().key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // An index past the last subkey yields the system's no-more-items code, which ends an
    // enumeration run from 0 upward.
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return win32::narrow(std::wstring_view(name, length));
}

Result<RegKeyInfo> reg_query_info(Hive hive, std::string_view subkey) {
    // Opened read-only, and closed when key leaves scope after the counts are taken.
    auto key = reg_open(hive, subkey, key_access::read);
    if (!key) return failure_of(key);
    DWORD subkeys = 0;
    DWORD values = 0;
    // Only the subkey and value counts are asked for; every other field is passed as null.
    const LSTATUS status = ::RegQueryInfoKeyW(key->impl().key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                              nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
    return RegKeyInfo{subkeys, values};
}

}  // namespace norvik::platform
