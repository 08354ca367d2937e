/*
 * Builds the step records and writes them as a JSON array for the page, one object for each step
 * in the vector's order.
 */
#include "boost/applied_step.hpp"

namespace norvik::boost {

AppliedStep step_ok(std::string_view id, std::string_view label, std::string_view detail) {
    return {std::string(id), std::string(label), true, std::string(detail)};
}

// The same record as step_ok with ok false; the boost apply passes the error text as its detail.
AppliedStep step_failed(std::string_view id, std::string_view label, std::string_view detail) {
    return {std::string(id), std::string(label), false, std::string(detail)};
}

Json write_applied_steps(const std::vector<AppliedStep>& steps) {
    Json array = Json::array();
    for (const AppliedStep& step : steps) {
        array.push_back(
            Json{{"id", step.id}, {"label", step.label}, {"ok", step.ok}, {"detail", step.detail}});
    }
    return array;
}

}  // namespace norvik::boost
