// A tagging run through the program's real main window (offscreen), built by start_up as main()
// builds it, with its store in a temporary folder, against a local fake marketplace: the share of
// the wall time spent outside the requests when every answer takes 10 ms (a fast real server),
// the rows per second against an instant marketplace, and where the time goes, timed around the
// pieces (timed_pieces.h). Each figure stands beside the same run through the same window without
// a store file (the program then goes on without its store: no durable writes).
//
// The program starts itself twice, from a folder with an empty store and from one without; each
// child reports its figures as lines "FIGURE <name> <value>".
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "bench_line.h"
#include "program_folder.h"
#include "timed_application.h"
#include "timed_pieces.h"
#include "window_driver.h"

namespace {

constexpr int kInstantRows = 2000;
// Two requests of 10 ms each per row: about 40 minutes with the store's writes.
constexpr int kDelayedRows = 100000;
// The run without a store only gives the baseline's share: fewer rows will do.
constexpr int kDelayedRowsWithoutStore = 500;
constexpr std::chrono::milliseconds kAnswerDelay{10};
constexpr char kWithStore[] = "with-store";
constexpr char kWithoutStore[] = "without-store";

void report(const std::string& run, const char* name, double value) {
  std::printf("FIGURE %s.%s %.9g\n", run.c_str(), name, value);
}

void report_run(const std::string& name, const qv::bench::WindowDriver::Run& run, int rows,
                const qv::bench::UiThreadTimes& ui) {
  const qv::bench::PieceTimes pieces = qv::bench::piece_times();
  report(name, "rows", rows);
  report(name, "successes", run.successes);
  report(name, "seconds", run.seconds);
  report(name, "requests", pieces.requests.seconds);
  report(name, "request_count", static_cast<double>(pieces.requests.calls));
  report(name, "store", pieces.store.seconds);
  report(name, "store_calls", static_cast<double>(pieces.store.calls));
  report(name, "ui_hops", pieces.ui_hops.seconds);
  report(name, "ui_hop_count", static_cast<double>(pieces.ui_hops.calls));
  report(name, "run_log", pieces.run_log.seconds);
  report(name, "run_log_lines", static_cast<double>(pieces.run_log.calls));
  report(name, "ui_hop_calls", ui.hop_calls);
  report(name, "ui_painting", ui.painting);
  report(name, "ui_paint_count", static_cast<double>(ui.paint_count));
  report(name, "ui_layout", ui.layout);
  report(name, "ui_other", ui.other + ui.timers);
}

int run_child(int argc, char** argv, bool with_store) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qv::bench::TimedApplication app(argc, argv);
  qv::bench::WindowDriver driver;
  qv::bench::time_run_log();
  const std::string prefix = with_store ? "store" : "nostore";

  driver.import_buyers(kInstantRows);
  qv::bench::reset_piece_times();
  app.reset_times();
  const qv::bench::WindowDriver::Run instant = driver.run("7");
  report_run(prefix + "_instant", instant, kInstantRows, app.times());

  const int delayed_rows = with_store ? kDelayedRows : kDelayedRowsWithoutStore;
  driver.set_answer_delay(kAnswerDelay);
  driver.import_buyers(delayed_rows);
  qv::bench::reset_piece_times();
  app.reset_times();
  const qv::bench::WindowDriver::Run delayed = driver.run("8");
  report_run(prefix + "_delayed", delayed, delayed_rows, app.times());

  for (const std::string& text : driver.messages())
    std::printf("message shown: %s\n", text.c_str());
  driver.window().close();
  return 0;
}

using Figures = std::map<std::string, double>;

// The children's report: FIGURE lines into `figures`, any other line shown as it came.
void read_report(const std::string& output, Figures& figures) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, name;
    double value = 0;
    if (words >> tag >> name >> value && tag == "FIGURE") {
      figures[name] = value;
    } else {
      std::printf("  %s\n", line.c_str());
    }
  }
}

double outside_share(Figures& f, const std::string& run) {
  return 100.0 * (f[run + ".seconds"] - f[run + ".requests"]) / f[run + ".seconds"];
}

void print_run(Figures& f, const std::string& run, const char* title) {
  const double rows = f[run + ".rows"];
  const double seconds = f[run + ".seconds"];
  const double requests = f[run + ".requests"];
  const double store = f[run + ".store"];
  const double hops = f[run + ".ui_hops"];
  const double log = f[run + ".run_log"];
  const double other = seconds - requests - store - hops;
  auto per_row = [&](double part) { return part * 1e3 / rows; };
  auto share = [&](double part) { return 100.0 * part / seconds; };
  std::printf("%s: %.0f rows (%.0f added) in %.2f s, %.0f rows/s\n", title, rows,
              f[run + ".successes"], seconds, rows / seconds);
  std::printf("  requests  %8.3f ms/row %5.1f %%  (%.0f requests on the wire)\n", per_row(requests),
              share(requests), f[run + ".request_count"]);
  std::printf("  store     %8.3f ms/row %5.1f %%  (%.0f calls, durable remember included)\n",
              per_row(store), share(store), f[run + ".store_calls"]);
  std::printf(
      "  UI hops   %8.3f ms/row %5.1f %%  (%.0f hops; the worker waiting for the UI thread)\n",
      per_row(hops), share(hops), f[run + ".ui_hop_count"]);
  std::printf(
      "    of which run log %8.3f ms/row %5.1f %%  (%.0f lines appended on the UI thread)\n",
      per_row(log), share(log), f[run + ".run_log_lines"]);
  std::printf("  other     %8.3f ms/row %5.1f %%  (the worker's own code between the pieces)\n",
              per_row(other), share(other));
  std::printf(
      "  the UI thread meanwhile: hop calls %.3f ms/row (run log included), painting %.3f "
      "ms/row (%.0f updates), layout %.3f ms/row, other events %.3f ms/row\n",
      per_row(f[run + ".ui_hop_calls"]), per_row(f[run + ".ui_painting"]),
      f[run + ".ui_paint_count"], per_row(f[run + ".ui_layout"]), per_row(f[run + ".ui_other"]));
  std::printf("  outside the requests: %.1f %% of the wall time\n", outside_share(f, run));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kWithStore) return run_child(argc, argv, true);
  if (argc > 1 && std::string(argv[1]) == kWithoutStore) return run_child(argc, argv, false);

  bool failed = false;
  Figures figures;
  {
    const qv::bench::ProgramFolder folder(qv::bench::ProgramFolder::Store::Empty);
    read_report(qv::bench::run_program(folder.program(), folder.path(), {kWithStore},
                                       qv::bench::quiet_desktop(folder.path()), failed),
                figures);
  }
  {
    const qv::bench::ProgramFolder folder(qv::bench::ProgramFolder::Store::None);
    read_report(qv::bench::run_program(folder.program(), folder.path(), {kWithoutStore},
                                       qv::bench::quiet_desktop(folder.path()), failed),
                figures);
  }
  if (failed) {
    std::fprintf(stderr, "a run through the main window failed\n");
    return 1;
  }

  std::printf("Runs through the main window (offscreen, start_up), store in a temporary folder\n");
  print_run(figures, "store_instant", "instant marketplace, with the store");
  print_run(figures, "nostore_instant", "instant marketplace, without a store file (baseline)");
  print_run(figures, "store_delayed", "every answer after 10 ms, with the store");
  print_run(figures, "nostore_delayed",
            "every answer after 10 ms, without a store file (baseline, fewer rows)");
  std::printf("target: at most 5 %% of the wall time outside the requests, store included\n");

  auto ms_per_row = [&](const std::string& run) {
    return figures[run + ".seconds"] * 1e3 / figures[run + ".rows"];
  };
  const std::string delayed = "window run, 10 ms marketplace, " + std::to_string(kDelayedRows) +
                              " rows: share outside the requests (baseline: no store)";
  qv::bench::print_line(delayed.c_str(), outside_share(figures, "store_delayed"), "%",
                        outside_share(figures, "nostore_delayed"));
  const std::string instant = "window run, instant marketplace, " + std::to_string(kInstantRows) +
                              " rows: time per row (baseline: no store)";
  qv::bench::print_line(instant.c_str(), ms_per_row("store_instant"), "ms",
                        ms_per_row("nostore_instant"));
  return 0;
}
