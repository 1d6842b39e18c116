/*
 * Decides whether a path is read as a table and opens it with the xlsx reader or the CSV reader.
 * open_table_file first checks that the path is a regular, non-empty file within the size limit. A
 * workbook is recognised by its name or its zip signature; any other file is read whole, decoded
 * by decode_buyer_file and parsed as CSV or TSV. Each opened table is then read up to its first
 * row, so an empty or early-damaged table is refused, and every refusal comes back as a message in
 * OpenedTable.
 */
#include "buyers/buyer_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "buyers/buyer_file.h"
#include "buyers/xlsx_table.h"
#include "text/ascii.h"

namespace qv::buyers {
namespace {

// The signature that starts a zip archive, and so every .xlsx workbook.
constexpr std::string_view kZipSignature = "PK\x03\x04";

constexpr const char* kUnreadable = "读不了这个表格文件，没有导入，列表保持不变。";
constexpr const char* kNoHeader = "表格文件是空的（没有标题行），没有导入，列表保持不变。";

// Lowercased so that a name like BUYERS.CSV matches.
std::string extension_of(const std::string& path) {
  return text::ascii_lowercase(std::filesystem::path(path).extension().string());
}

bool is_zip(std::string_view first_bytes) {
  // substr keeps a short read of fewer than four bytes from comparing past its end.
  return first_bytes.substr(0, kZipSignature.size()) == kZipSignature;
}

// A refusal when the table has no row (or turns out damaged before its first).
std::string refusal_without_header(const BuyerTable& table) {
  bool has_header = false;
  // Returning false stops after the first row, so only that row is read.
  const std::string refusal = table.for_each_row([&has_header](const TableCells&) {
    has_header = true;
    return false;
  });
  // A refusal from the reader wins; otherwise a table with no row at all has no header.
  return !refusal.empty() || has_header ? refusal : kNoHeader;
}

}  // namespace

std::string first_bytes_of(const std::string& path, std::size_t count) {
  // Zero-filled up to count, then cut to what was read: a 2-byte file asked for 4 gives 2 bytes,
  // and a file that does not open gives none.
  std::string bytes(count, '\0');
  std::ifstream file(path, std::ios::binary);
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return bytes;
}

bool is_zip_file(const std::string& path) {
  return is_zip(first_bytes_of(path, kZipSignature.size()));
}

bool is_table_file(const std::string& path, std::string_view first_bytes) {
  const std::string extension = extension_of(path);
  return extension == ".csv" || extension == ".tsv" || extension == ".xlsx" || is_zip(first_bytes);
}

OpenedTable open_table_file(const std::string& path) {
  std::error_code error;
  // Passing error keeps these calls from throwing; a missing path or a directory is refused as
  // unreadable.
  if (!std::filesystem::is_regular_file(path, error)) return {nullptr, kUnreadable};
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return {nullptr, kUnreadable};
  // An empty file cannot hold a header row.
  if (size == 0) return {nullptr, kNoHeader};
  if (size > kMaxBuyerFileBytes) return {nullptr, too_large_refusal()};
  OpenedTable opened;
  // The signature check also catches a workbook saved under another name.
  if (extension_of(path) == ".xlsx" || is_zip_file(path)) {
    opened = open_xlsx_table(path);
  } else {
    // The whole file goes into one buffer, its size bounded by kMaxBuyerFileBytes above.
    std::string bytes = first_bytes_of(path, static_cast<std::size_t>(size));
    if (bytes.empty()) return {nullptr, kUnreadable};
    // 0 lets csv_table detect the separator from the first row.
    const char separator = extension_of(path) == ".tsv" ? '\t' : 0;
    // std::exchange hands over the raw bytes and leaves bytes empty.
    opened.table = csv_table(decode_buyer_file(std::exchange(bytes, {})), separator);
  }
  // A workbook the xlsx reader refused keeps its own refusal message.
  if (opened.table == nullptr) return opened;
  if (std::string refusal = refusal_without_header(*opened.table); !refusal.empty())
    return {nullptr, std::move(refusal)};
  return opened;
}

}  // namespace qv::buyers
