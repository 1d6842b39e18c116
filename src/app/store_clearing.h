#pragma once

namespace qv::store {
class Store;
}

namespace qv {

// The click of 按钮_清空数据库: closes the store (a run under way goes on without it), says when
// the file is missing, asks for confirmation, empties the records and says how that went.
void clear_store_on_request(store::Store& store);

}  // namespace qv
