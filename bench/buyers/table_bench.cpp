// Import of a large GBK order export (CSV) as a seller's table, its nickname and buyer ID columns
// taken into the buyer list, beside the import of a buyer text file of the same buyers.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <utility>

#include "bench_line.h"
#include "buyers/buyer_file.h"
#include "buyers/buyer_list.h"
#include "buyers/buyer_table.h"
#include "buyers/table_buyers.h"
#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_folder.h"
#include "text/charset.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Files {
  std::string table;  // UTF-8; written as GBK
  std::string text;
};

std::string chinese_name(std::mt19937& random, int characters) {
  static const char* const kHanzi[] = {"张", "王", "李", "赵", "小", "明", "华", "丽", "静", "强",
                                       "店", "宝", "贝", "天", "猫", "美", "好", "购", "物", "家"};
  std::string name;
  for (int c = 0; c < characters; ++c) name += kHanzi[random() % 20];
  return name;
}

// Rows like a Taobao order export: ten columns, about 150 bytes each; IDs as ="…", half the
// addresses quoted with a comma inside.
Files make_files(int rows) {
  std::mt19937 random(7);
  Files files;
  files.table =
      "订单编号,买家会员名,买家ID,支付单号,买家应付货款,买家实际支付金额,订单状态,收货人姓名,"
      "收货地址,订单创建时间\r\n";
  for (int i = 0; i < rows; ++i) {
    const std::string nick =
        chinese_name(random, 4 + static_cast<int>(random() % 5)) + std::to_string(10 + i % 90);
    const std::string id = std::to_string(2200000000000LL + i);
    files.table += "=\"" + std::to_string(3012345678901234567LL + i) + "\"," + nick + ",=\"" + id +
                   "\",2024" + std::to_string(100000000 + i) + "," + std::to_string(i % 500) +
                   ".00," + std::to_string(i % 500) + ".00,交易成功," + chinese_name(random, 3) +
                   "," + (i % 2 == 0 ? "\"浙江省 杭州市, 西湖区\"" : "广东省 深圳市 南山区") +
                   ",2024-05-01 12:00:00\r\n";
    files.text += nick + " " + id + "\r\n";
  }
  return files;
}

std::string write_gbk(const std::string& path, const std::string& utf8) {
  std::ofstream(path, std::ios::binary) << qv::text::utf8_to_gbk(utf8);
  return path;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each import as the program runs it: read, one row per buyer for a table, then the list's rows
// kept in the store and shown. The time of the whole load and of the reading alone.
struct Load {
  std::size_t rows = 0;
  double read_seconds = 0;
  double load_seconds = 0;
};

Load load_table(const std::string& path, const std::string& folder) {
  qv::store::Store store(folder);
  qv::buyers::BuyerList list(&store);
  const auto start = Clock::now();
  const qv::buyers::OpenedTable opened = qv::buyers::open_table_file(path);
  std::string refusal;
  const qv::buyers::TablePreview preview = qv::buyers::preview_table(*opened.table, true, refusal);
  qv::buyers::TableBuyers buyers = qv::buyers::read_table_buyers(
      *opened.table, qv::buyers::named_buyer_columns(preview.header), true);
  const double read_seconds = seconds_since(start);
  qv::buyers::keep_distinct(buyers);
  list.replace(std::move(buyers.rows));
  return {list.size(), read_seconds, seconds_since(start)};
}

Load load_text(const std::string& path, const std::string& folder) {
  qv::store::Store store(folder);
  qv::buyers::BuyerList list(&store);
  const auto start = Clock::now();
  qv::buyers::ReadBuyerFile text = qv::buyers::read_buyer_file(path);
  const double read_seconds = seconds_since(start);
  list.replace(std::move(text.rows));
  return {list.size(), read_seconds, seconds_since(start)};
}

}  // namespace

int main() {
  constexpr int kRows = 1000000;
  const qv::test::TempFolder folder;
  const Files files = make_files(kRows);
  const std::string table_path = write_gbk(folder.file("orders.csv"), files.table);
  const std::string text_path = write_gbk(folder.file("buyers.txt"), files.text);
  std::printf("order export: %d rows, %.1f MB as GBK CSV\n", kRows,
              static_cast<double>(std::ifstream(table_path, std::ios::ate).tellg()) / 1e6);
  qv::test::make_empty_store(folder.path());

  const Load table = load_table(table_path, folder.path());
  const Load text = load_text(text_path, folder.path());
  std::printf("  %-40s %9zu rows  read %6.3f s  whole load %6.3f s\n",
              "order export (columns picked by name)", table.rows, table.read_seconds,
              table.load_seconds);
  std::printf("  %-40s %9zu rows  read %6.3f s  whole load %6.3f s\n",
              "buyer text file of the same buyers", text.rows, text.read_seconds,
              text.load_seconds);
  qv::bench::print_line(
      "buyer table, 1,000,000-row GBK order export, load time (baseline: text file of the buyers)",
      table.load_seconds, "s", text.load_seconds);
}
