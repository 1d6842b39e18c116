#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/update_texts.h"
#include "buyers/buyer_row.h"
#include "run/run_counters.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "support/fake_shop.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "text/charset.h"

namespace qv::e2e {

using test::FakeShop;

FakeShop& fake_shop();

// Set in a program that a journey started as its child: the marketplace is the parent's, which
// the child reaches as the program does, through QUORVANE_HOST_MAP with its ca= entry (the parent
// also hands down the browser's flags).
inline constexpr char kChildJourneyVariable[] = "QUORVANE_E2E_CHILD";

// One line of a buyer file.
struct FileRow {
  std::string nick;
  std::string id;  // as the file gives it
};

// The lines as a GBK buyer file.
std::string gbk_file(const std::vector<FileRow>& rows);

// A fresh program, started as main() starts it (no buyer list kept from an earlier journey),
// against the test program's fake marketplace; the helpers act through the main window's widgets
// as a seller would.
class Journey : public testing::Test {
 protected:
  Journey();

  static FakeShop& shop() { return fake_shop(); }

  template <typename T = QWidget>
  T& find(const char* name) {
    T* widget = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  std::string text_of(const char* label);

  // Logs in through the login form in the embedded browser; the poll recognises the shop.
  void log_in();
  // Closes the program (when open) and starts it again with the marketplace as it is: only what the
  // program keeps outside its memory survives.
  void restart();
  void choose_second_tag();
  void clear_store();
  void import_file(const QString& path);
  QString write_file(const char* name, const std::string& bytes);
  // Exports the handled (or unhandled) rows to a file of that name and gives its bytes.
  std::string export_rows(bool handled, const char* name);
  // Presses start and waits until the run has ended by itself.
  void run_to_the_end();
  std::vector<buyers::BuyerRow> rows();
  int requests_to(const std::string& target_prefix);

  test::TempFolder folder;
  test::MessageRecorder messages;
  skin::SkinEngine skin;
  UpdateTexts update_texts;
  shop::ShopState shop_state;
  run::RunCounters counters;
  std::unique_ptr<MainWindow> window;
};

}  // namespace qv::e2e
