#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

// The store: the SQLite file data.edb in the program's folder, on one connection that every part
// of the program shares. It holds
// - the de-duplication records: the buyers that runs have added and tagged, each under its shop and
//   tag (table buyer_ids: the TEXT column 用户ID with the columns 店铺 and 标签ID, one unique
//   index); a store of the earlier layout (用户ID alone) is brought to the current one when opened,
//   and its records count for every shop and tag;
// - the count of each shop's member updates per marketplace day (table daily_adds);
// - the kept buyer list (table buyer_list), so that a list left unfinished is taken up again at the
//   next start;
// - the seller's settings (table settings) and the buyer columns chosen per table header (table
//   column_choices).
// The file is made by the build; the program opens it read-write and never creates it, and a file
// that is not a store is never changed. Every call is serialised on the store's mutex, so calls
// may come from any thread.
//
// The records are used between open_records() (a run starts) and close_records() (the run is over,
// or the records were cleared): meanwhile lookups find nothing and remembers are skipped, and a run
// goes on without them. The kept list and the settings are used whenever the file is a store.
namespace qv::store {

inline constexpr char kStoreFileName[] = "data.edb";

// The longest list an import takes; a kept list longer than this counts as damaged.
inline constexpr std::size_t kMaxListRows = 10'000'000;

enum class StoreOpening {
  Opened,
  Missing,      // no file, or a file that is not a store
  Damaged,      // a store whose pages cannot be read, or that carries code or an oversized list
  NotWritable,  // a store, but nothing can be written to it (read-only file or folder, full disk)
};

// What the store remembers of one buyer: the shop that the shop check recognised, the tag that
// the run uses, the buyer ID that the member update is sent with.
struct StoreKey {
  std::string shop;
  std::string tag_id;
  std::string buyer_id;
};

enum class StoreLookup { Found, NotFound, Failed };

enum class StoreRemember {
  Kept,     // on disk when the call returns
  Skipped,  // the records are closed (Stop, clearing) or the buyer ID is empty
  Failed,
};

// A row's result in the kept list (row 0 is the list's first).
struct ListResult {
  std::size_t index = 0;
  std::string_view result;
};

// The kept list at a glance: its rows, the handled ones, and of those the successes and failures.
struct ListCounts {
  int total = 0;
  int handled = 0;
  int successes = 0;
  int failures = 0;
};

// One row of a list as the store reads and writes it.
struct ListRow {
  std::string_view buyer_nick;
  std::string_view buyer_id;
  std::string_view add_result;
};

// The pace between two buyers of a run, in seconds (0 to 60).
inline constexpr char kPaceSetting[] = "pace_seconds";

// The columns of a table that hold the buyer's nickname and ID (0-based; kNoColumn: none).
inline constexpr int kNoColumn = -1;
struct ColumnChoice {
  int nick_column = kNoColumn;
  int id_column = kNoColumn;

  bool operator==(const ColumnChoice& other) const {
    return nick_column == other.nick_column && id_column == other.id_column;
  }
};

class Store {
 public:
  // `folder`: the program's folder, where data.edb is.
  explicit Store(std::string folder);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& folder() const { return folder_; }
  // Full path of the store file.
  std::string path() const;

  // Opens the file afresh, after checking that it is a store and that it can be written, and
  // opens the records; shows nothing.
  StoreOpening open_records();
  void close_records();
  bool records_open();

  // Byte-exact lookup of the key, or of the buyer ID kept without shop and tag. NotFound while
  // the records are closed and for an empty buyer ID: the empty text is never a key.
  StoreLookup lookup(const StoreKey& key);
  // Adds the key (kept once), and the row's result in the kept list, in one transaction: durable
  // together when the call gives Kept. While the records are closed the result is kept alone.
  StoreRemember remember(const StoreKey& key, std::optional<ListResult> listed = std::nullopt);
  // The member updates counted for the shop on the marketplace day ("YYYY-MM-DD"); nothing while
  // the records are closed or when they cannot be read.
  std::optional<int> adds_on(const std::string& shop, const std::string& day);
  // Counts one more member update for the shop on the day. Kept survives the program's end at
  // once (a kill included) but is written without a flush of its own: it reaches the disk with
  // the next remember's flush, so a power cut can lose the counts since. A lost count costs at
  // most the marketplace's own refusal naming its limit; a flush per count would double the
  // store's time per buyer.
  StoreRemember count_add(const std::string& shop, const std::string& day);
  // Closes the records and empties them, leaving no buyer ID in the store's files. False when
  // they could not be emptied; without a store file there is nothing to empty.
  bool clear_records();

  // Opens the file for the kept list and the settings when it is not open; false when it is not
  // a store that can be written.
  bool open_file();
  // Opens the file afresh: whether it is there and is a store that can be written.
  bool file_found();
  // Replaces the kept list with `count` rows, in one transaction; the old list goes even when the
  // new one cannot be kept, so that a kept list is always the one shown.
  void keep_list(std::size_t count, const std::function<ListRow(std::size_t)>& row_at);
  // Forgets the list, leaving none of its rows in the store's files.
  void forget_list();
  // Keeps one row's result, durable when the call returns.
  void keep_result(ListResult listed);
  ListCounts list_counts();
  // Calls `row` for every kept row, first to last.
  void read_list(const std::function<void(const ListRow&)>& row);

  // The setting's value; nothing when the store has none or cannot be read.
  std::optional<int> setting(const std::string& name);
  // Keeps the value, durable when the call gives true.
  bool set_setting(const std::string& name, int value);
  // The columns chosen last for a table with this header (its cells joined by tabs).
  std::optional<ColumnChoice> column_choice(const std::string& header);
  // Keeps the columns chosen for the header, durable when the call gives true.
  bool set_column_choice(const std::string& header, ColumnChoice choice);

 private:
  bool open_file_locked();

  const std::string folder_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  bool records_open_ = false;
};

}  // namespace qv::store
