#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

// The de-duplication store: the buyers that runs have added and tagged, each under its shop and
// tag, kept in the SQLite file data.edb in the program's folder (the table buyer_ids: the TEXT
// column 用户ID with the columns 店铺 and 标签ID, one unique index), and the count of each shop's
// adds per marketplace day (the table daily_adds, made when a store without it is opened). The file
// is made by the build; the program opens it read-write and never creates it. A store made by the
// earlier layout (用户ID alone) is brought to the current one when opened; its records count for
// every shop and tag. A file that is not a store is never changed. Every operation is serialised,
// so the UI thread may close or clear the store while a run's worker uses it; the worker then finds
// the store closed and goes on without it.
namespace qv::run {

inline constexpr char kStoreFileName[] = "data.edb";

struct DedupStore {
  explicit DedupStore(std::string folder);
  ~DedupStore();
  DedupStore(const DedupStore&) = delete;
  DedupStore& operator=(const DedupStore&) = delete;

  const std::string folder;  // the program's folder
  std::mutex mutex;
  sqlite3* db = nullptr;  // open during a run
};

// What the store remembers of one buyer: the shop that the shop check recognised, the tag that
// the run uses, the buyer ID that the member update is sent with.
struct StoreKey {
  std::string shop;
  std::string tag_id;
  std::string buyer_id;
};

enum class StoreOpening {
  Opened,
  Missing,      // no file, or a file that is not a store
  Damaged,      // a store whose pages cannot be read
  NotWritable,  // a store, but nothing can be written to it (read-only file or folder, full disk)
};

enum class StoreLookup { Found, NotFound, Failed };

enum class StoreRemember {
  Kept,     // on disk when the call returns
  Skipped,  // the store is closed (Stop, clearing) or the buyer ID is empty
  Failed,
};

// Full path of the store file.
std::string store_path(const DedupStore& store);

bool store_is_open(DedupStore& store);

// Opens the file after checking that it is a store and that it can be written; shows nothing.
StoreOpening open_store(DedupStore& store);

// Byte-exact lookup of the key, or of the buyer ID kept without shop and tag. NotFound while the
// store is closed and for an empty buyer ID: the empty text is never a key.
StoreLookup store_lookup(DedupStore& store, const StoreKey& key);

// Adds the key (kept once); durable when the call gives Kept. `also` runs on the store's
// connection inside the same transaction, so that what it writes reaches the disk together with
// the buyer, in the same flush; its own failure does not hold up the remember.
StoreRemember store_remember(DedupStore& store, const StoreKey& key,
                             const std::function<void(sqlite3*)>& also = {});

// The member updates counted for the shop on the marketplace day ("YYYY-MM-DD"); nothing while
// the store is closed or when it cannot be read.
std::optional<int> store_adds_on(DedupStore& store, const std::string& shop,
                                 const std::string& day);

// Counts one more member update for the shop on the day. Kept survives the program's end at once
// (a kill included) but is written without a flush of its own: it reaches the disk with the next
// remember's flush, so a power cut can lose the counts since. A lost count costs at most the
// marketplace's own refusal naming its limit; a flush per count would double the store's time per
// buyer.
StoreRemember store_count_add(DedupStore& store, const std::string& shop, const std::string& day);

void close_store(DedupStore& store);

// Opens the store file at `path` on a connection of the caller's, with the checks of open_store:
// a file that is not a store, or a store carrying triggers, views or a kept list longer than an
// import takes (Damaged), is left unchanged. The store file and its write-ahead log and shared
// memory are the owner's alone (mode 0600), and deleted records are overwritten with zeros. The
// caller closes *opened.
StoreOpening open_store_file(const std::string& path, sqlite3** opened);

// Whether the file is there and is a store that can be written.
bool store_file_found(const DedupStore& store);

// After a delete that clears records on the connection: the store file is rebuilt without the
// pages that the delete freed (the file shrinks) and the write-ahead log is emptied of their
// earlier versions, so that the records are left in neither file.
void wipe_cleared_records(sqlite3* db);

// Closes the store and empties the table in its file, leaving no buyer ID in the store's files.
// False when the table could not be emptied; without a store file there is nothing to empty.
bool clear_store(DedupStore& store);

}  // namespace qv::run
