#pragma once

#include <string>

#include "store/store.h"

struct sqlite3;

// Opening data.edb and the few statements the store's parts share; used inside the store only.
namespace qv::store {

// Opens the store file at `path` on a connection of the caller's: a file that is not a store, or
// a store carrying triggers, views or a kept list longer than an import takes (Damaged), is left
// unchanged. The store file and its write-ahead log and shared memory are the owner's alone (mode
// 0600), and deleted records are overwritten with zeros. The caller closes *opened.
StoreOpening open_store_file(const std::string& path, sqlite3** opened);

bool exec(sqlite3* db, const char* sql);

// After a delete that clears records on the connection: the store file is rebuilt without the
// pages that the delete freed (the file shrinks) and the write-ahead log is emptied of their
// earlier versions, so that the records are left in neither file.
void wipe_cleared_records(sqlite3* db);

// Writes one row's result in the kept list, inside the caller's transaction if any.
bool write_list_result(sqlite3* db, ListResult listed);

}  // namespace qv::store
