// The run log's memory over a long run: the program's resident memory after 300,000 run-log lines
// through the real main window (offscreen, built by start_up as main() builds it, its log kept in
// run.log too), beside its resident memory when the window has just been shown. The lines come
// from a worker thread, as a run's do, as fast as it can write them. The box keeps the
// last 10,000 lines: the figure should stay within 40 MB of the baseline.
#include <QApplication>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_line.h"
#include "core/run_log.h"
#include "core/state_folder.h"
#include "program_folder.h"
#include "window_driver.h"

namespace {

constexpr int kLines = 300000;
constexpr char kChild[] = "run-log-memory";

// The resident set of this process, in MB.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// Runs the event loop until the worker says it is done.
void wait_for(const std::atomic<bool>& done) {
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int run_child(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  double start_mb = 0;
  double end_mb = 0;
  {
    qv::bench::WindowDriver driver;
    driver.idle_timer_lateness_ms(std::chrono::seconds(1));
    start_mb = resident_mb();
    std::atomic<bool> done{false};
    std::thread worker([&done] {
      for (int i = 0; i < kLines; ++i) {
        qv::append_run_log("正在添加第" + std::to_string(i + 1) + "个买家：buyer_nick_" +
                           std::to_string(i) + "\r\n");
      }
      done = true;
    });
    wait_for(done);
    worker.join();
    driver.idle_timer_lateness_ms(std::chrono::seconds(1));
    end_mb = resident_mb();
    driver.window().close();
  }
  std::uintmax_t file_bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(qv::state_folder())) {
    file_bytes += entry.file_size();
  }

  std::printf("%d run log lines through the main window\n", kLines);
  std::printf(
      "  resident memory: %.1f MB at start, %.1f MB after (%.1f MB more; target: at most "
      "40 MB more)\n",
      start_mb, end_mb, end_mb - start_mb);
  std::printf("  log files in %s: %.1f MB\n", qv::state_folder().c_str(),
              static_cast<double>(file_bytes) / 1e6);
  const std::string name = "run log, resident memory after " + std::to_string(kLines) +
                           " lines through the window (baseline: at start)";
  qv::bench::print_line(name.c_str(), end_mb, "MB", start_mb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::run_as_child(argc, argv, kChild, run_child,
                                 qv::bench::ProgramFolder::Store::None);
}
