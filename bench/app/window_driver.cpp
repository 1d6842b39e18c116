/*
 * Drives the real main window for a bench. The constructor points the network layer at a local
 * fake marketplace that answers the maker's files and the add and tag requests, builds the window
 * through start_up and sets it up as after a shop check. import_buyers, run and
 * idle_timer_lateness_ms each act and then wait through follow. follow spins a nested event loop
 * with a 10 ms precise timer until a condition holds, returning the timer's longest lateness.
 */
#include "window_driver.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/start_up.h"
#include "buyers/buyer_list_actions.h"
#include "maker_files.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "run/run_controller.h"
#include "text/charset.h"
#include "widgets/common_file_dialog.h"

namespace qv::bench {
namespace {

using Clock = std::chrono::steady_clock;
// A tick is due every 10 ms; lateness is how much later than that the next tick came.
constexpr auto kTimerInterval = std::chrono::milliseconds(10);

template <typename T>
T& find(QWidget& window, const char* name) {
  // Widgets are found by object name, and a missing one aborts.
  T* widget = window.findChild<T*>(QString::fromUtf8(name));
  if (widget == nullptr) {
    std::fprintf(stderr, "the main window has no %s\n", name);
    std::abort();
  }
  return *widget;
}

}  // namespace

WindowDriver::WindowDriver() {
  serve_maker_files(marketplace_);
  // An empty delay makes the fake answer at once.
  set_answer_delay({});
  // The host map and CA file are set before start_up, whose update check already goes out to the
  // network.
  net::set_host_map(marketplace_.host_map());
  net::set_ca_file(marketplace_.ca_file());
  window_ = start_up(skin_, update_texts_, shop_, counters_);
  if (!window_) {
    std::fprintf(stderr, "the program ended at its update check\n");
    std::abort();
  }
  window_->show();
  find<QTabWidget>(*window_, "选择夹1").setCurrentIndex(1);
  // As after the shop check: the shop recognised, its token read, a tag chosen.
  shop_.shop_name = "测试旗舰店";
  shop_.session_token.set("tok");
  find<QComboBox>(*window_, "组合框_标签").addItem(QStringLiteral("老客户"));
  find<QPushButton>(*window_, "按钮_开始").setEnabled(true);
  window_->runs().set_daily_allowance({1 << 30, [] { return std::chrono::system_clock::now(); }});
}

std::vector<std::string> WindowDriver::messages() const {
  std::vector<std::string> texts;
  for (const MessageRequest& shown : messages_.shown()) texts.push_back(shown.text);
  return texts;
}

void WindowDriver::set_answer_delay(std::chrono::milliseconds delay) {
  // Both endpoints get the same answer and delay; only the tag page's body differs.
  test::ScriptedResponse added = test::utf8_page("jsonp43({\"code\":1})");
  added.delay = delay;
  marketplace_.on("/wangwang/updateMemberInfo.do", added);
  test::ScriptedResponse tagged = added;
  tagged.body = "<html><body>设置成功</body></html>";
  marketplace_.on("/member/resultMessage.htm", tagged);
}

double WindowDriver::import_buyers(int rows) {
  std::string text;
  // Example: row 1 is 买家1 30000000001, so every row has its own name and number.
  for (int i = 1; i <= rows; ++i) {
    text += "买家" + std::to_string(i) + " " + std::to_string(30000000000LL + i) + "\r\n";
  }
  // The file is written as GBK bytes, one CRLF-ended line per row.
  const std::string bytes = text::utf8_to_gbk(text);
  const QString path = QDir::current().filePath(QStringLiteral("buyers.txt"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "cannot write the buyer file\n");
    std::abort();
  }
  file.close();
  // The chooser is replaced, so the import opens this file without showing a dialog.
  window_->file_dialog().set_chooser(
      [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
  bool finished = false;
  // Connected before the click, so a finish signalled during the click is not missed; disconnected
  // afterwards, because finished lives only in this call.
  const QMetaObject::Connection done =
      QObject::connect(&window_->buyer_actions(), &buyers::BuyerListActions::import_finished,
                       [&finished] { finished = true; });
  find<QPushButton>(*window_, "按钮_导入").click();
  const double lateness = follow([&] { return finished; });
  QObject::disconnect(done);
  return lateness;
}

WindowDriver::Run WindowDriver::run(const std::string& tag_id, int added) {
  shop_.selected_tag_id.set(tag_id);
  auto& start = find<QPushButton>(*window_, "按钮_开始");
  auto& successes = find<QLabel>(*window_, "透明标签_已添加");
  const QString idle_caption = start.text();
  Run run;
  const auto begin = Clock::now();
  start.click();
  run.longest_timer_lateness_ms = follow([&] {
    // Once the label shows at least added and the button no longer shows its idle caption, a
    // second click stops the run, and the loop then waits for the caption to come back; with added
    // 0 the run goes until it ends by itself.
    if (added > 0 && successes.text().toInt() >= added && start.text() != idle_caption) {
      start.click();  // 停止
    }
    return start.text() == idle_caption;
  });
  run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  // Read after the stop, so the count can go past added by whatever finished meanwhile.
  run.successes = successes.text().toInt();
  return run;
}

double WindowDriver::idle_timer_lateness_ms(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  return follow([&] { return Clock::now() >= end; });
}

double WindowDriver::follow(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(kTimerInterval);
  Clock::duration longest{};
  Clock::time_point previous = Clock::now();
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    // Example: ticks 10 ms apart give 0, and a tick 37 ms after the one before counts 27 ms; an
    // early tick gives a negative value, which never beats longest's starting zero.
    longest = std::max(longest, now - previous - kTimerInterval);
    previous = now;
    // done is checked only on ticks, so a condition is noticed up to one tick late.
    if (done()) loop.quit();
  });
  timer.start();
  loop.exec();
  return std::chrono::duration<double, std::milli>(longest).count();
}

}  // namespace qv::bench
