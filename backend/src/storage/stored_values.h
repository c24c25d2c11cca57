// What both back ends read back alike: the columns of the documents, numbers kept wider than
// the 32 bits the client reads, and the values of the item lists.
#pragma once

#include <cstdint>
#include <string>

#include "storage/storage.h"

namespace lumen::backend {

/// The accounts column that holds the document.
const char* DocumentColumn(Document document);

int32_t ClampToInt32(int64_t value);

/// Puts a stored value of a list into the server data; a value of an integer list that is not a
/// 32-bit number is left out.
void AddListValue(AccountServerData& data, ItemList list, std::string value);

}  // namespace lumen::backend
