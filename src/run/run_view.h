#pragma once

#include <string>

// What a run needs of the main window, beside the buyer list that the window observes. The run
// controller calls every function on the UI thread: its worker posts the calls there and never
// waits for them. Rows are addressed by their 0-based index in the buyer list.
namespace qv::run {

class RunView {
 public:
  virtual ~RunView() = default;

  virtual void scroll_to_row(int index) = 0;
  // Caption of 按钮_开始: "停止" while a run is under way, "开始添加" otherwise.
  virtual void set_start_caption(const std::string& caption) = 0;
  // The text of 组合框_标签.
  virtual std::string tag_text() = 0;
  // The shop's member updates of the marketplace day and the day's allowance.
  virtual void show_daily_adds(int added, int allowance) = 0;
  // Opens the shop login window afresh: the login expired during a run.
  virtual void ask_for_login() = 0;
  // Shows the marketplace's check page (an https marketplace address) in the browser window,
  // titled with `title`, until the seller has passed it.
  virtual void ask_for_verification(const std::string& check_url, const std::string& title) = 0;
  // Tells the seller, through the desktop's notifications, that the run ended or stopped, or
  // that it waits (for a login, a verification, the next marketplace day).
  virtual void notify(const std::string& summary, const std::string& body) = 0;
  // The seconds to keep between two buyers, as the seller set them (0 to 60).
  virtual int pace_seconds() = 0;
};

}  // namespace qv::run
