#include "boost/journal_text.hpp"

#include <nlohmann/json.hpp>

namespace norvik::boost {

namespace {

using Json = nlohmann::ordered_json;

Json optional_number(const std::optional<std::uint32_t>& number) {
    return number ? Json(*number) : Json(nullptr);
}

struct EntryToJson {
    Json operator()(const PowerPlan& e) const {
        return Json{{"kind", "PowerPlan"}, {"old_guid", e.old_guid}};
    }
    Json operator()(const Ifeo& e) const {
        return Json{{"kind", "Ifeo"}, {"exe", e.exe}, {"old", optional_number(e.old)}};
    }
    Json operator()(const Service& e) const {
        return Json{{"kind", "Service"}, {"name", e.name}, {"was_running", e.was_running}};
    }
    Json operator()(const CoreParking& e) const {
        return Json{{"kind", "CoreParking"}, {"old_min_percent", optional_number(e.old_min_percent)}};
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
