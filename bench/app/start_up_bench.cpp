// Start-up: the time from starting the program (fork and exec) to its main window shown, the
// program started as main() starts it (start_up: font, skin, update check answered at once by a
// local fake, the main window, shown), beside the same for a bare Qt window (a QWidget shown).
// Each is measured in child processes, several times, alternating; the medians are printed. The
// child is this program started again with an argument from a folder of its own beside an empty
// store; it writes the steady clock's time when its window's first expose has been handled (the
// window is then shown and painted), and the parent takes the time just before starting it.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "app/update_texts.h"
#include "bench_line.h"
#include "maker_files.h"
#include "program_folder.h"
#include "run/run_counters.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "support/fake_marketplace.h"
#include "widgets/qt_message_boxes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLaunches = 11;
constexpr char kMainWindow[] = "main-window";
constexpr char kBareWindow[] = "bare-window";
// A child that has not shown its window by then is stopped (a message box it waits on, say).
constexpr unsigned kChildLimitSeconds = 60;

// Once the window's first expose has been handled, writes the time and ends the process at once
// (closing the main window would wait for the keyring).
class FirstExpose : public QObject {
 public:
  explicit FirstExpose(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched == window_.windowHandle()) {
      QTimer::singleShot(0, [] {
        std::printf("%lld\n", static_cast<long long>(Clock::now().time_since_epoch().count()));
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  QWidget& window_;
};

int show_main_window(int argc, char** argv) {
  // As main() does.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  qv::skin::SkinEngine skin;
  qv::UpdateTexts update_texts;
  qv::shop::ShopState shop;
  qv::run::RunCounters counters;
  qv::install_qt_message_boxes();
  std::unique_ptr<qv::MainWindow> window = qv::start_up(skin, update_texts, shop, counters);
  if (!window) return 1;
  const FirstExpose report(*window);
  window->show();
  return QApplication::exec();
}

int show_bare_window(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(753, 560);
  const FirstExpose report(window);
  window.show();
  return QApplication::exec();
}

// Milliseconds from just before the start to the child's report; negative when it failed.
double launch(const qv::bench::ProgramFolder& folder, const char* which,
              const qv::bench::Environment& environment) {
  bool failed = false;
  const auto start = Clock::now();
  const std::string output =
      qv::bench::run_program(folder.program(), folder.path(), {which}, environment, failed);
  const Clock::time_point shown{Clock::duration{std::atoll(output.c_str())}};
  if (failed || output.empty()) return -1;
  return std::chrono::duration<double, std::milli>(shown - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kMainWindow) {
    alarm(kChildLimitSeconds);
    return show_main_window(argc, argv);
  }
  if (argc > 1 && std::string(argv[1]) == kBareWindow) {
    alarm(kChildLimitSeconds);
    return show_bare_window(argc, argv);
  }

  qv::test::FakeMarketplace maker;
  qv::bench::serve_maker_files(maker);
  const qv::bench::ProgramFolder folder(qv::bench::ProgramFolder::Store::Empty);
  qv::bench::Environment environment = qv::bench::quiet_desktop(folder.path());
  environment.emplace_back("QUORVANE_HOST_MAP", maker.host_map_text());

  std::vector<double> main_window;
  std::vector<double> bare_window;
  for (int i = 0; i < kLaunches; ++i) {
    main_window.push_back(launch(folder, kMainWindow, environment));
    bare_window.push_back(launch(folder, kBareWindow, environment));
  }
  if (*std::min_element(main_window.begin(), main_window.end()) < 0 ||
      *std::min_element(bare_window.begin(), bare_window.end()) < 0) {
    std::fprintf(stderr, "a child did not show its window\n");
    return 1;
  }
  std::printf("start-up, from fork and exec to the window shown (offscreen), %d launches each:\n",
              kLaunches);
  auto print = [](const char* what, const std::vector<double>& times) {
    std::printf("  %-42s median %7.1f ms  (", what, median(times));
    for (double ms : times) std::printf(" %.1f", ms);
    std::printf(" )\n");
  };
  print("main window (start_up, update check answered)", main_window);
  print("bare QWidget (baseline)", bare_window);
  std::printf("  update check answered by a local fake: %zu requests\n", maker.requests().size());
  qv::bench::print_line("start-up to the main window shown (baseline: a bare Qt window)",
                        median(main_window), "ms", median(bare_window));
  return 0;
}
