#include "boost/journal_text.hpp"

#include "base/hex.hpp"
#include "common/registry_values.hpp"

#include <nlohmann/json.hpp>

namespace norvik::boost {

namespace {

using Json = nlohmann::ordered_json;

Json optional_number(const std::optional<std::uint32_t>& number) {
    return number ? Json(*number) : Json(nullptr);
}

// "old" keeps the number form that older readers know: the number of a
// 4-byte DWORD, null for anything else. "old_type" and "old_data" hold the
// value exactly.
void add_old_value(Json& object, const std::optional<OldValue>& old) {
    if (!old) {
        object["old"] = nullptr;
        return;
    }
    object["old"] = optional_number(reg_number(platform::RegValue{old->type, old->data}));
    object["old_type"] = old->type;
    object["old_data"] = hex_text(old->data);
}

void add_flag(Json& object, const char* name, const std::optional<bool>& flag) {
    if (flag) object[name] = *flag;
}

struct EntryToJson {
    Json operator()(const PowerPlan& e) const {
        return Json{{"kind", "PowerPlan"}, {"old_guid", e.old_guid}};
    }
    Json operator()(const Ifeo& e) const {
        Json object{{"kind", "Ifeo"}, {"exe", e.exe}};
        add_old_value(object, e.old);
        add_flag(object, "key_existed", e.key_existed);
        add_flag(object, "perf_options_existed", e.perf_options_existed);
        return object;
    }
    Json operator()(const Service& e) const {
        return Json{{"kind", "Service"}, {"name", e.name}, {"was_running", e.was_running}};
    }
    Json operator()(const CoreParking& e) const {
        Json object{{"kind", "CoreParking"}, {"old_min_percent", optional_number(e.old_min_percent)}};
        if (!e.scheme.empty()) object["scheme"] = e.scheme;
        add_flag(object, "was_hidden", e.was_hidden);
        return object;
    }
};

}  // namespace

std::string journal_text(const Entries& entries) {
    Json array = Json::array();
    for (const Entry& entry : entries) array.push_back(std::visit(EntryToJson{}, entry));
    // Texts come from tool output and file names already made valid UTF-8;
    // replacing keeps the writer from throwing should one slip through.
    return array.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace norvik::boost
