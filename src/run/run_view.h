#pragma once

#include <string>

#include "buyers/buyer_row.h"

// What a run needs of the main window. The run controller calls every function on the UI thread
// (it carries its worker's calls there itself), one at a time; each completes before returning.
// Rows are addressed by their 0-based index in 超级列表框_待添加.
namespace qv::run {

class RunView {
 public:
  virtual ~RunView() = default;

  virtual int row_count() = 0;
  // Columns 1 to 3 ("买家旺旺", "买家ID", "添加结果") are read; an empty row when the row no longer
  // exists (the list was cleared during the run).
  virtual buyers::BuyerRow row(int index) = 0;
  // Does nothing for a row that no longer exists.
  virtual void set_result(int index, const std::string& add_result) = 0;
  // Why the row's buyer was not added, shown with its result; empty once it was added or skipped.
  // Does nothing for a row that no longer exists.
  virtual void set_failure_reason(int index, const std::string& reason) = 0;
  virtual void scroll_to_row(int index) = 0;
  // 透明标签_已添加 = successes, 透明标签_失败 = failures, 进度条1's position = their sum.
  virtual void show_counters(int successes, int failures) = 0;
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
  // The seconds to keep between two buyers, as the seller set them (0 to 60).
  virtual int pace_seconds() = 0;
};

}  // namespace qv::run
