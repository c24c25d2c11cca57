/*
 * Turns a failed lookup in a JSON record into a test failure and a null value. Each lookup checks
 * the kind and range before it indexes, and reports a miss at the caller's position. The failure
 * does not stop the test, so a nested lookup goes on with the null and reports its own miss.
 */
#include "json_fields.h"

#include <string>

#include <gtest/gtest.h>

namespace lumen::testing {
namespace {

// Static because the lookups return references, and a local null would be gone before the caller
// read it.
const Json& Missing() {
    static const Json none;
    return none;
}

/// Enough of the record to see what came instead, not a whole save file.
std::string Shown(const Json& record) {
    constexpr std::size_t kShown = 400;
    std::string text = record.dump();
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

}  // namespace

const Json& Field(const Json& record, std::string_view key, std::source_location where) {
    if (record.is_object()) {
        const auto found = record.find(std::string(key));
        if (found != record.end()) return *found;
    }
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no key \"" << key << "\" in the record " << Shown(record);
    return Missing();
}

const Json& Element(const Json& list, std::size_t index, std::source_location where) {
    if (list.is_array() && index < list.size()) return list[index];
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no element " << index << " in the list " << Shown(list);
    return Missing();
}

const Json& Last(const Json& list, std::source_location where) {
    if (list.is_array() && !list.empty()) return list.back();
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no last element in the list " << Shown(list);
    return Missing();
}

}  // namespace lumen::testing
