#pragma once

// The layout of data.edb, shared by the store and the build step that makes the empty file.
// One record is one buyer ID (用户ID) added and tagged in one shop (店铺) under one tag (标签ID).
// A record whose shop is NULL was kept before shops and tags were part of the key: it counts for
// every shop and tag. The table daily_adds counts the member updates that the marketplace accepted
// per shop (店铺) and marketplace day (日期, "YYYY-MM-DD" in Beijing time). The table buyer_list
// keeps the buyer list shown, one record per row keyed by the row's 0-based index (its rowid); the
// table settings, the seller's settings by name; the table column_choices, the buyer columns the
// seller chose for a table, by the table's header (its cells joined by tabs). The four tables are
// added to a store without them when it is opened.
namespace qv::store {

inline constexpr char kDailyAddsSchema[] =
    "CREATE TABLE IF NOT EXISTS daily_adds(\"店铺\" TEXT NOT NULL, \"日期\" TEXT NOT NULL, "
    "\"数量\" INTEGER NOT NULL, PRIMARY KEY(\"店铺\", \"日期\"));";

inline constexpr char kListSchema[] =
    "CREATE TABLE IF NOT EXISTS buyer_list("
    "row_index INTEGER PRIMARY KEY, row_no TEXT NOT NULL, buyer_nick TEXT NOT NULL, "
    "buyer_id TEXT NOT NULL, add_result TEXT NOT NULL);";

inline constexpr char kSettingsSchema[] =
    "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";

inline constexpr char kColumnChoicesSchema[] =
    "CREATE TABLE IF NOT EXISTS column_choices(header TEXT PRIMARY KEY NOT NULL, "
    "nick_column INTEGER NOT NULL, id_column INTEGER NOT NULL);";

inline constexpr char kStoreSchema[] =
    "CREATE TABLE buyer_ids(\"用户ID\" TEXT NOT NULL, \"店铺\" TEXT, \"标签ID\" TEXT);"
    "CREATE UNIQUE INDEX buyer_ids_by_key ON buyer_ids(\"用户ID\", \"店铺\", \"标签ID\");"
    "CREATE TABLE daily_adds(\"店铺\" TEXT NOT NULL, \"日期\" TEXT NOT NULL, "
    "\"数量\" INTEGER NOT NULL, PRIMARY KEY(\"店铺\", \"日期\"));";

// Brings a store of the earlier layout (the one column 用户ID, unique) to the current one; its
// records keep a NULL shop and tag.
inline constexpr char kStoreMigration[] =
    "ALTER TABLE buyer_ids ADD COLUMN \"店铺\" TEXT;"
    "ALTER TABLE buyer_ids ADD COLUMN \"标签ID\" TEXT;"
    "DROP INDEX IF EXISTS buyer_ids_by_id;"
    "CREATE UNIQUE INDEX buyer_ids_by_key ON buyer_ids(\"用户ID\", \"店铺\", \"标签ID\");";

}  // namespace qv::store
