#pragma once

// The layout of data.edb, shared by the store and the build step that makes the empty file.
namespace qv::run {

inline constexpr char kStoreSchema[] =
    "CREATE TABLE buyer_ids(\"用户ID\" TEXT NOT NULL);"
    "CREATE UNIQUE INDEX buyer_ids_by_id ON buyer_ids(\"用户ID\");";

}  // namespace qv::run
