// The journal reader. It walks the JSON events itself so that it can tell a
// repeated member apart (a DOM keeps only one of them) and so that nesting
// of any depth inside ignored members costs no recursion.
#include "boost/journal_reader.hpp"

#include "base/hex.hpp"
#include "common/stored_file.hpp"
#include "common/text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace norvik::boost {

namespace {

using nlohmann::json;

// One member or array item of an element, reduced to what the rules need.
struct Scalar {
    enum class Kind { null, boolean, text, whole, negative, fraction, composite };
    Kind kind = Kind::null;
    bool flag = false;
    std::string text;
    std::uint64_t number = 0;

    static Scalar of(Kind kind) {
        Scalar value;
        value.kind = kind;
        return value;
    }
};

// Names that are fields of some variant; members with other names are dropped
// as they are read.
bool is_field_name(std::string_view name) {
    static constexpr std::array names{"kind",        "old_guid",  "exe",
                                      "old",         "old_type",  "old_data",
                                      "key_existed", "perf_options_existed",
                                      "name",        "was_running",
                                      "old_min_percent", "scheme", "was_hidden"};
    return std::ranges::find(names, name) != names.end();
}

std::optional<std::string> as_text(const Scalar& value) {
    if (value.kind != Scalar::Kind::text) return std::nullopt;
    return value.text;
}

std::optional<bool> as_boolean(const Scalar& value) {
    if (value.kind != Scalar::Kind::boolean) return std::nullopt;
    return value.flag;
}

// An optional field as read: refused (the element is then invalid), or
// accepted with its value present or absent.
template <class T>
struct OptionalField {
    bool accepted = false;
    std::optional<T> value;

    static OptionalField refused() { return {}; }
    static OptionalField absent() { return {true, std::nullopt}; }
    static OptionalField of(T held) { return {true, std::move(held)}; }
};

// null, or a whole number 0..2^32-1 written without fraction or exponent.
OptionalField<std::uint32_t> as_optional_u32(const Scalar& value) {
    using Kind = Scalar::Kind;
    using Field = OptionalField<std::uint32_t>;
    if (value.kind == Kind::null) return Field::absent();
    if (value.kind != Kind::whole || value.number > std::numeric_limits<std::uint32_t>::max()) {
        return Field::refused();
    }
    return Field::of(static_cast<std::uint32_t>(value.number));
}

// The fields of one element, by name (object form) or by position (array form).
class Fields {
public:
    using Members = std::vector<std::pair<std::string, Scalar>>;

    static Fields from_object(const Members& members) { return Fields(&members, nullptr); }
    static Fields from_array(const std::vector<Scalar>& items) { return Fields(nullptr, &items); }

    // Object form: the one member of this name (nullptr when missing; sets
    // `bad` when repeated). Array form: the next item.
    const Scalar* take(std::string_view name) {
        if (items_ != nullptr) {
            if (next_ >= items_->size()) {
                bad = true;
                return nullptr;
            }
            return &(*items_)[next_++];
        }
        const Scalar* found = nullptr;
        for (const auto& [key, value] : *members_) {
            if (key != name) continue;
            if (found != nullptr) bad = true;
            found = &value;
        }
        return found;
    }

    // A field that later journals add: the member of this name in the object
    // form; never an item of the array form, which holds the first fields only.
    const Scalar* take_added(std::string_view name) {
        if (items_ != nullptr) return nullptr;
        return take(name);
    }

    // Array form: every item was a field.
    bool complete() const { return items_ == nullptr || next_ == items_->size(); }
    bool is_array() const { return items_ != nullptr; }

    bool bad = false;

private:
    Fields(const Members* members, const std::vector<Scalar>* items)
        : members_(members), items_(items) {}
    const Members* members_;
    const std::vector<Scalar>* items_;
    std::size_t next_ = 1;  // item 0 of the array form is the kind
};

std::optional<std::string> text_field(Fields& fields, std::string_view name) {
    const Scalar* value = fields.take(name);
    return value != nullptr ? as_text(*value) : std::nullopt;
}

std::optional<bool> boolean_field(Fields& fields, std::string_view name) {
    const Scalar* value = fields.take(name);
    return value != nullptr ? as_boolean(*value) : std::nullopt;
}

// A missing number reads as absent in the object form only.
OptionalField<std::uint32_t> number_field(Fields& fields, std::string_view name) {
    const Scalar* value = fields.take(name);
    if (value == nullptr) {
        if (fields.is_array()) return OptionalField<std::uint32_t>::refused();
        return OptionalField<std::uint32_t>::absent();
    }
    return as_optional_u32(*value);
}

// An added field that may be missing.
OptionalField<bool> added_boolean(Fields& fields, std::string_view name) {
    const Scalar* value = fields.take_added(name);
    if (value == nullptr) return OptionalField<bool>::absent();
    const auto flag = as_boolean(*value);
    if (!flag) return OptionalField<bool>::refused();
    return OptionalField<bool>::of(*flag);
}

OptionalField<std::string> added_text(Fields& fields, std::string_view name) {
    const Scalar* value = fields.take_added(name);
    if (value == nullptr) return OptionalField<std::string>::absent();
    auto text = as_text(*value);
    if (!text) return OptionalField<std::string>::refused();
    return OptionalField<std::string>::of(std::move(*text));
}

// The old value of an Ifeo element: "old_type" with "old_data" when present
// (both or neither), else the number form of "old".
OptionalField<OldValue> old_value(Fields& fields) {
    using Field = OptionalField<OldValue>;
    const auto number = number_field(fields, "old");
    if (!number.accepted) return Field::refused();
    const Scalar* type = fields.take_added("old_type");
    const Scalar* data = fields.take_added("old_data");
    if (type == nullptr && data == nullptr) {
        if (!number.value) return Field::absent();
        return Field::of(dword_value(*number.value));
    }
    if (type == nullptr || data == nullptr) return Field::refused();
    const auto type_number = as_optional_u32(*type);
    const auto text = as_text(*data);
    if (!type_number.value || !text) return Field::refused();
    auto bytes = hex_bytes(*text);
    if (!bytes) return Field::refused();
    return Field::of(OldValue{*type_number.value, std::move(*bytes)});
}

std::optional<Entry> build_ifeo(Fields& fields) {
    auto exe = text_field(fields, "exe");
    auto old = old_value(fields);
    auto key_existed = added_boolean(fields, "key_existed");
    auto perf_existed = added_boolean(fields, "perf_options_existed");
    if (!exe || !old.accepted || !key_existed.accepted || !perf_existed.accepted) return std::nullopt;
    return Ifeo{std::move(*exe), std::move(old.value), key_existed.value, perf_existed.value};
}

std::optional<Entry> build_core_parking(Fields& fields) {
    auto old = number_field(fields, "old_min_percent");
    auto scheme = added_text(fields, "scheme");
    auto hidden = added_boolean(fields, "was_hidden");
    if (!old.accepted || !scheme.accepted || !hidden.accepted) return std::nullopt;
    return CoreParking{old.value, scheme.value.value_or(std::string()), hidden.value};
}

std::optional<Entry> build_entry(std::string_view kind, Fields& fields) {
    std::optional<Entry> entry;
    if (kind == "PowerPlan") {
        auto guid = text_field(fields, "old_guid");
        if (guid) entry = PowerPlan{std::move(*guid)};
    } else if (kind == "Ifeo") {
        entry = build_ifeo(fields);
    } else if (kind == "Service") {
        auto name = text_field(fields, "name");
        auto was_running = boolean_field(fields, "was_running");
        if (name && was_running) entry = Service{std::move(*name), *was_running};
    } else if (kind == "CoreParking") {
        entry = build_core_parking(fields);
    }
    if (fields.bad || !fields.complete()) return std::nullopt;
    return entry;
}

std::optional<Entry> object_entry(const Fields::Members& members) {
    const Scalar* kind = nullptr;
    for (const auto& [key, value] : members) {
        if (key != "kind") continue;
        if (kind != nullptr) return std::nullopt;  // a second "kind"
        kind = &value;
    }
    if (kind == nullptr || kind->kind != Scalar::Kind::text) return std::nullopt;
    Fields fields = Fields::from_object(members);
    return build_entry(kind->text, fields);
}

std::optional<Entry> array_entry(const std::vector<Scalar>& items) {
    if (items.empty() || items.front().kind != Scalar::Kind::text) return std::nullopt;
    Fields fields = Fields::from_array(items);
    return build_entry(items.front().text, fields);
}

// Depth 0: outside everything; 1: inside the top array; 2: inside an element.
// Composite values inside an element are skipped by counting their nesting.
class JournalSax final : public json::json_sax_t {
public:
    // `salvage`: an invalid element or a bare value in the array is passed
    // over instead of failing the parse.
    explicit JournalSax(bool salvage) : salvage_(salvage) {}

    bool null() override { return scalar(Scalar::of(Scalar::Kind::null)); }
    bool boolean(bool value) override {
        Scalar scalar_value = Scalar::of(Scalar::Kind::boolean);
        scalar_value.flag = value;
        return scalar(std::move(scalar_value));
    }
    bool number_integer(json::number_integer_t value) override {
        // The lexer hands non-negative integers to number_unsigned; "-0" comes
        // here as 0 and is still zero.
        if (value == 0) return scalar(Scalar::of(Scalar::Kind::whole));
        return scalar(Scalar::of(Scalar::Kind::negative));
    }
    bool number_unsigned(json::number_unsigned_t value) override {
        Scalar scalar_value = Scalar::of(Scalar::Kind::whole);
        scalar_value.number = value;
        return scalar(std::move(scalar_value));
    }
    // Any number with a fraction or an exponent, and integers beyond 64 bits.
    bool number_float(json::number_float_t, const json::string_t&) override {
        return scalar(Scalar::of(Scalar::Kind::fraction));
    }
    bool string(json::string_t& value) override {
        Scalar scalar_value = Scalar::of(Scalar::Kind::text);
        scalar_value.text = std::move(value);
        return scalar(std::move(scalar_value));
    }
    bool binary(json::binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(json::string_t& name) override {
        if (skip_ == 0) key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool done() const { return done_; }
    Entries take_entries() { return std::move(entries_); }

private:
    bool scalar(Scalar value) {
        if (skip_ > 0) return true;
        if (depth_ == 1 && salvage_) return true;
        if (depth_ != 2) return false;  // a bare top-level value, or an element that is no container
        add(std::move(value));
        return true;
    }

    void add(Scalar value) {
        if (element_is_object_) {
            if (is_field_name(key_)) members_.emplace_back(std::move(key_), std::move(value));
        } else {
            items_.push_back(std::move(value));
        }
    }

    bool open(bool is_object) {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        switch (depth_) {
            case 0:
                if (is_object || done_) return false;
                depth_ = 1;
                return true;
            case 1:
                depth_ = 2;
                element_is_object_ = is_object;
                members_.clear();
                items_.clear();
                return true;
            default:
                add(Scalar::of(Scalar::Kind::composite));
                skip_ = 1;
                return true;
        }
    }

    bool close() {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        if (depth_ == 1) {
            depth_ = 0;
            done_ = true;
            return true;
        }
        depth_ = 1;
        auto entry = element_is_object_ ? object_entry(members_) : array_entry(items_);
        if (!entry) return salvage_;
        entries_.push_back(std::move(*entry));
        return true;
    }

    bool salvage_ = false;
    int depth_ = 0;
    std::size_t skip_ = 0;
    bool done_ = false;
    bool element_is_object_ = false;
    std::string key_;
    Fields::Members members_;
    std::vector<Scalar> items_;
    Entries entries_;
};

}  // namespace

std::optional<Entries> parse_journal_text(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    // The JSON lexer takes a NUL byte for the end of the text and would not
    // see what follows it; JSON has no place for a raw NUL anyway.
    if (text.contains('\0')) return std::nullopt;
    // The JSON lexer skips a byte-order mark; the journal does not allow one.
    if (starts_with_byte_order_mark(text)) return std::nullopt;
    JournalSax sax(false);
    bool parsed = false;
    try {
        parsed = json::sax_parse(text, &sax, json::input_format_t::json, true, false);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    if (!parsed || !sax.done()) return std::nullopt;
    return sax.take_entries();
}

Entries salvage_journal_text(std::string_view text) {
    if (starts_with_byte_order_mark(text)) text.remove_prefix(3);
    JournalSax sax(true);
    try {
        (void)json::sax_parse(text, &sax, json::input_format_t::json, true, false);
    } catch (const json::exception&) {
        // What was read before the fault stays.
    }
    return sax.take_entries();
}

}  // namespace norvik::boost
