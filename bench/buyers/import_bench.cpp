// Import of a large GBK buyer file into the buyer list, beside two baselines: a widget-based list
// filled row by row, and the floor of any import (the file decoded and cut into lines, nothing
// kept). Also the most rows the import takes, as one-letter lines. Each measurement runs in a
// child process of its own, so that its peak memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "bench_line.h"
#include "buyers/buyer_file.h"
#include "buyers/buyer_list_model.h"
#include "support/temp_folder.h"
#include "text/split_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// GBK lines: 4 to 8 Chinese characters and two digits, half of them with an 11-digit buyer ID.
std::string make_buyer_file(int lines) {
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < lines; ++i) {
    int characters = 4 + static_cast<int>(random() % 5);
    for (int c = 0; c < characters; ++c) {
      bytes += static_cast<char>(0xB0 + random() % 0x27);  // level-1 hanzi rows B0..D6
      bytes += static_cast<char>(0xA1 + random() % 0x5E);
    }
    bytes += std::to_string(10 + i % 90);
    if (i % 2 == 0) bytes += " " + std::to_string(20000000000LL + i);
    bytes += "\r\n";
  }
  return bytes;
}

struct Figures {
  double seconds;
  long peak_kib;
  int rows;
};

// Runs the measurement in a child; the child writes seconds and rows through a pipe.
Figures measure(const std::function<int()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    auto start = Clock::now();
    int rows = work();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char line[64];
    int length = std::snprintf(line, sizeof line, "%f %d", seconds, rows);
    if (write(channel[1], line, static_cast<std::size_t>(length)) < 0) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  char line[64] = {};
  ssize_t got = read(channel[0], line, sizeof line - 1);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Figures figures{0, usage.ru_maxrss, 0};
  if (got > 0) std::sscanf(line, "%lf %d", &figures.seconds, &figures.rows);
  return figures;
}

int import_into_model(const std::string& path) {
  qv::buyers::BuyerList list;
  qv::buyers::BuyerListModel model(list, nullptr);
  QTableView view;
  view.setModel(&model);
  view.show();
  list.replace(qv::buyers::read_buyer_file(path).rows);
  model.show_changes();
  QApplication::processEvents();
  return model.rowCount();
}

// What a naive port does: every line split and appended to a widget list, cell by cell.
int import_into_widget_list(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QTableWidget list(0, 4);
  list.show();
  for (const std::string& line :
       qv::text::split_text(qv::buyers::decode_buyer_file(bytes), "\r\n")) {
    std::vector<std::string> fields = qv::text::split_text(line, " ");
    if (fields.empty() || fields.size() > 2) continue;
    int row = list.rowCount();
    list.insertRow(row);
    list.setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    list.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(fields[0])));
    if (fields.size() == 2)
      list.setItem(row, 2, new QTableWidgetItem(QString::fromStdString(fields[1])));
  }
  QApplication::processEvents();
  return list.rowCount();
}

// The floor of any import: the file read, decoded and cut into lines, nothing kept.
int decode_and_split(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  int lines = 0;
  qv::text::for_each_piece(qv::buyers::decode_buyer_file(bytes), "\n",
                           [&lines](std::string_view) { ++lines; });
  return lines;
}

int empty_window() { return import_into_model("/nonexistent"); }

double megabytes(long kib) { return static_cast<double>(kib) / 1024.0; }

void print(const char* what, const Figures& figures) {
  std::printf("  %-30s %9d rows %8.3f s %8.1f MB peak\n", what, figures.rows, figures.seconds,
              megabytes(figures.peak_kib));
}

// Bytes per row beyond an empty window and the file's own bytes.
double bytes_per_row(const Figures& figures, const Figures& empty, std::size_t file_bytes) {
  const double extra = static_cast<double>(figures.peak_kib - empty.peak_kib) * 1024.0 -
                       static_cast<double>(file_bytes);
  return figures.rows > 0 ? extra / figures.rows : 0;
}

std::string write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("buyer import (GBK file, Chinese nicknames, half with IDs)\n");
  const qv::test::TempFolder folder;
  const Figures empty = measure(empty_window);
  print("empty window", empty);
  for (int lines : {100000, 1000000}) {
    std::size_t file_bytes = 0;
    const std::string path = [&] {
      const std::string bytes = make_buyer_file(lines);
      file_bytes = bytes.size();
      return write_file(folder.file("buyers_" + std::to_string(lines) + ".txt"), bytes);
    }();
    std::printf("file: %d lines, %.1f MB\n", lines, static_cast<double>(file_bytes) / 1e6);
    const Figures ours = measure([&] { return import_into_model(path); });
    print("model import", ours);
    const Figures floor = measure([&] { return decode_and_split(path); });
    print("floor: decode and split only", floor);
    const Figures widgets = measure([&] { return import_into_widget_list(path); });
    print("widget list filled row by row", widgets);
    const double per_row = bytes_per_row(ours, empty, file_bytes);
    const double per_row_widgets = bytes_per_row(widgets, empty, file_bytes);
    std::printf("  memory per row beyond the file: %.0f bytes (widget list: %.0f bytes)\n", per_row,
                per_row_widgets);
    const std::string name = "buyer import, " + std::to_string(lines) + " lines, ";
    qv::bench::print_line((name + "time (baseline: widget list)").c_str(), ours.seconds, "s",
                          widgets.seconds);
    qv::bench::print_line((name + "time (baseline: decode and split only)").c_str(), ours.seconds,
                          "s", floor.seconds);
    qv::bench::print_line((name + "peak memory (baseline: widget list)").c_str(),
                          megabytes(ours.peak_kib), "MB", megabytes(widgets.peak_kib));
    qv::bench::print_line((name + "bytes per row (baseline: widget list)").c_str(), per_row, "B",
                          per_row_widgets);
    std::remove(path.c_str());
  }
  // The most rows the import takes, each as short as a line can be.
  const int short_lines = static_cast<int>(qv::buyers::kMaxBuyerRows);
  const std::string path = write_file(folder.file("short_lines.txt"), [&] {
    std::string bytes;
    for (int i = 0; i < short_lines; ++i)
      bytes += static_cast<char>('a' + i % 26) + std::string("\n");
    return bytes;
  }());
  std::printf("file: %d one-letter lines\n", short_lines);
  const Figures ours = measure([&] { return import_into_model(path); });
  print("model import", ours);
  const Figures floor = measure([&] { return decode_and_split(path); });
  print("floor: decode and split only", floor);
  qv::bench::print_line(
      "buyer import, 10,000,000 one-letter lines, peak memory (baseline: decode "
      "and split only)",
      megabytes(ours.peak_kib), "MB", megabytes(floor.peak_kib));
  std::remove(path.c_str());
}
