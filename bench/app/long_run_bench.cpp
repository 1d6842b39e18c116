// The main window with a list of a million buyers, through the program's real main window
// (offscreen, built by start_up as main() builds it) against an instant local fake marketplace:
// the UI thread's longest time without answering, as the lateness of a 10 ms timer, while the list
// is imported (and kept in the store) and while a run works through its first 50,000 buyers (each
// remembered with its durable write) until 停止, beside the same timer's with the window idle; and
// the cost of writing one line to the run log, which keeps its last 10,000 lines in its box, at its
// first lines beside at its last (three lines a row). The program starts itself from a folder with
// an empty store.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "bench_line.h"
#include "core/run_log.h"
#include "program_folder.h"
#include "timed_application.h"
#include "window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kListRows = 1000000;
constexpr int kRunRows = 50000;
constexpr char kChild[] = "long-run";
// Lines appended early (the first ones) and late (the last ones) are compared in groups this big.
constexpr std::size_t kLineGroup = 1000;
// Rows whose pace is compared at the start and at the end of the long run.
constexpr std::size_t kPaceRows = 5000;

// Each line's time in the main window's sink and when it was done, in the order the lines come.
struct LineTimes {
  std::vector<double> seconds;
  std::vector<Clock::time_point> done;
};

double mean_us(const std::vector<double>& seconds, std::size_t from, std::size_t count) {
  return std::accumulate(seconds.begin() + from, seconds.begin() + from + count, 0.0) /
         static_cast<double>(count) * 1e6;
}

double max_us(const std::vector<double>& seconds, std::size_t from, std::size_t count) {
  return *std::max_element(seconds.begin() + from, seconds.begin() + from + count) * 1e6;
}

// Rows per second over the lines [from, from + count): three lines per row.
double pace(const LineTimes& lines, std::size_t from, std::size_t count) {
  const double seconds =
      std::chrono::duration<double>(lines.done[from + count - 1] - lines.done[from]).count();
  return static_cast<double>(count) / 3 / seconds;
}

int run_child(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qv::bench::TimedApplication app(argc, argv);
  qv::bench::WindowDriver driver;
  LineTimes lines;
  const qv::RunLogSink window_sink = qv::set_run_log_sink({});
  qv::set_run_log_sink([&](const std::string& text) {
    const auto start = Clock::now();
    window_sink(text);
    const auto done = Clock::now();
    lines.seconds.push_back(std::chrono::duration<double>(done - start).count());
    lines.done.push_back(done);
  });

  const double idle_ms = driver.idle_timer_lateness_ms(std::chrono::seconds(2));
  const auto import_start = Clock::now();
  const double import_ms = driver.import_buyers(kListRows);
  const double import_seconds = std::chrono::duration<double>(Clock::now() - import_start).count();
  const std::size_t before_run = lines.seconds.size();
  app.reset_times();
  const qv::bench::WindowDriver::Run run = driver.run("7", kRunRows);
  const qv::bench::UiThreadTimes ui = app.times();
  const std::size_t run_lines = lines.seconds.size() - before_run;
  driver.window().close();
  if (run_lines < 3 * kPaceRows) {
    std::fprintf(stderr, "only %zu run log lines\n", run_lines);
    return 1;
  }

  std::printf("import of %d rows through the main window, kept in the store: %.1f s\n", kListRows,
              import_seconds);
  std::printf(
      "run of the %d-row list, stopped after %d added, in %.1f s, %.0f rows/s, through the main "
      "window, instant marketplace, with the store\n",
      kListRows, run.successes, run.seconds, run.successes / run.seconds);
  std::printf("  pace: %.0f rows/s over its first %zu rows, %.0f rows/s over its last %zu\n",
              pace(lines, before_run, 3 * kPaceRows), kPaceRows,
              pace(lines, before_run + run_lines - 3 * kPaceRows, 3 * kPaceRows), kPaceRows);
  std::printf(
      "  the UI thread: hop calls %.1f s (%lld), painting %.1f s (%lld updates), layout "
      "%.1f s, timers %.1f s, other events %.1f s\n",
      ui.hop_calls, static_cast<long long>(ui.hop_call_count), ui.painting,
      static_cast<long long>(ui.paint_count), ui.layout, ui.timers, ui.other);
  std::printf(
      "  10 ms timer on the UI thread, longest lateness: %.1f ms during the import, %.1f ms "
      "during the run, %.1f ms idle (target: at most 50 ms)\n",
      import_ms, run.longest_timer_lateness_ms, idle_ms);
  std::printf("  run log, one line written (handed to the UI thread, shown at the next frame):\n");
  const double early_us = mean_us(lines.seconds, before_run, kLineGroup);
  std::printf("    lines %zu-%zu (the run's first): %.1f us (longest %.1f us)\n", before_run + 1,
              before_run + kLineGroup, early_us, max_us(lines.seconds, before_run, kLineGroup));
  const std::size_t late_from = before_run + run_lines - kLineGroup;
  const double late_us = mean_us(lines.seconds, late_from, kLineGroup);
  std::printf("    lines %zu-%zu (the run's last): %.1f us (longest %.1f us)\n", late_from + 1,
              late_from + kLineGroup, late_us, max_us(lines.seconds, late_from, kLineGroup));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  peak memory of the program: %.0f MB\n",
              static_cast<double>(usage.ru_maxrss) / 1024);
  for (const std::string& text : driver.messages())
    std::printf("  message shown: %s\n", text.c_str());

  qv::bench::print_line(
      "window, 1,000,000-row list: longest UI stall during its import, 10 ms timer lateness "
      "(baseline: idle)",
      import_ms, "ms", idle_ms);
  qv::bench::print_line(
      "window, 1,000,000-row list: longest UI stall during a run of 50,000 buyers (baseline: idle)",
      run.longest_timer_lateness_ms, "ms", idle_ms);
  const std::string line = "run log, one line at " + std::to_string(late_from + 1) +
                           " lines (baseline: at the first " + std::to_string(kLineGroup) + ")";
  qv::bench::print_line(line.c_str(), late_us, "us", early_us);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qv::bench::run_as_child(argc, argv, kChild, run_child,
                                 qv::bench::ProgramFolder::Store::Empty);
}
