// Import of a large GBK buyer file into the buyer list, beside a baseline that appends the rows
// one at a time to a widget-based list. Each measurement runs in a child process of its own, so
// that its peak memory is its own.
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
  qv::buyers::BuyerListModel model;
  QTableView view;
  view.setModel(&model);
  view.show();
  model.replace_rows(qv::buyers::read_buyer_file(path));
  QApplication::processEvents();
  return model.rowCount();
}

// What a naive port does: every line split and appended to a widget list, cell by cell.
int import_into_widget_list(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QTableWidget list(0, 4);
  list.show();
  for (const std::string& line : qv::split_text(qv::buyers::decode_buyer_file(bytes), "\r\n")) {
    std::vector<std::string> fields = qv::split_text(line, " ");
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

void print(const char* what, int lines, const Figures& figures) {
  std::printf("%-28s %9d rows %8.3f s %8.1f MB peak\n", what, lines, figures.seconds,
              static_cast<double>(figures.peak_kib) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int sizes[] = {100000, 1000000};
  std::printf("buyer import (GBK file, Chinese nicknames, half with IDs)\n");
  const qv::test::TempFolder folder;
  for (int lines : sizes) {
    const std::string path = folder.file("buyers_" + std::to_string(lines) + ".txt");
    std::string bytes = make_buyer_file(lines);
    std::ofstream(path, std::ios::binary) << bytes;
    std::printf("file: %d lines, %.1f MB\n", lines, static_cast<double>(bytes.size()) / 1e6);
    Figures ours = measure([&] { return import_into_model(path); });
    print("model import", ours.rows, ours);
    Figures baseline = measure([&] { return import_into_widget_list(path); });
    print("baseline widget list", baseline.rows, baseline);
    std::printf("ratio (baseline / model): time %.1fx, peak memory %.1fx\n",
                baseline.seconds / ours.seconds,
                static_cast<double>(baseline.peak_kib) / static_cast<double>(ours.peak_kib));
    const std::string name = "buyer import, " + std::to_string(lines) + " lines, ";
    const std::string against = " (baseline: widget list)";
    qv::bench::print_line((name + "time" + against).c_str(), ours.seconds, "s", baseline.seconds);
    qv::bench::print_line((name + "peak memory" + against).c_str(),
                          static_cast<double>(ours.peak_kib) / 1024.0, "MB",
                          static_cast<double>(baseline.peak_kib) / 1024.0);
    std::remove(path.c_str());
  }
}
