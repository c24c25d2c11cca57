// Reads of records a test got from outside (a server's answer, a file the program wrote) that
// fail the test, naming the key or index, where plain indexing of a const Json would read past
// its end: a record that could not be read then ends the whole test process instead.
#pragma once

#include <cstddef>
#include <source_location>
#include <string_view>

#include "platform/json_record.h"

namespace lumen::testing {

/// The record's value for the key. When the record is not an object or lacks the key, a failure
/// at the caller's line names the key and shows the record; the value is then null (which
/// compares unequal to what was expected, has size 0 and iterates as empty).
const Json& Field(const Json& record, std::string_view key,
                  std::source_location where = std::source_location::current());
/// The list's element at the index; null after a failure naming the index when there is none.
const Json& Element(const Json& list, std::size_t index, std::source_location where = std::source_location::current());
/// The list's last element; null after a failure when the list is empty or not a list.
const Json& Last(const Json& list, std::source_location where = std::source_location::current());

}  // namespace lumen::testing
