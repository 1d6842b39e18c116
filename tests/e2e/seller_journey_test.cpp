// The seller's whole day, driven through the program's widgets as a seller would: start-up with
// the update check, login in the embedded browser, tags, a buyer file, runs, exports, close.
#include <QPlainTextEdit>
#include <set>

#include "buyers/buyer_list_model.h"
#include "core/hosts.h"
#include "e2e/journey.h"
#include "net/url_parts.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"
#include "text/charset.h"

namespace qv::e2e {

namespace {

// About 200 rows: Chinese nicknames, a third without IDs (most of them known to the name card),
// some buyers nobody knows, some rows twice.
std::vector<FileRow> buyer_rows(FakeShop& shop) {
  std::vector<FileRow> rows;
  for (int i = 1; i <= 180; ++i) {
    std::string nick = "买家" + std::to_string(i) + "号";
    std::string id = std::to_string(880000 + i);
    bool unknown = i % 20 == 0;
    if (!unknown) shop.add_buyer(nick, id);
    rows.push_back({nick, i % 3 == 0 ? std::string() : id});
  }
  for (int i = 1; i <= 20; ++i) rows.push_back(rows[static_cast<std::size_t>(i * 7)]);
  return rows;
}

class SellerJourney : public Journey {
 protected:
  // The marketplace's hosts were reached over TLS only, and no plain-HTTP request (the maker's
  // update check) carried a cookie or the token.
  void expect_secrets_over_tls_only() {
    int marketplace_requests = 0;
    for (const test::RecordedRequest& request : shop().server().requests()) {
      const std::string host = request.header("Host");
      SCOPED_TRACE(host + request.target);
      if (net::url_host("https://" + host, true) == hosts::kMarketplaceDomain) {
        ++marketplace_requests;
        EXPECT_TRUE(request.secure);
      }
      if (request.secure) continue;
      EXPECT_EQ(request.header_count("Cookie"), 0);
      EXPECT_EQ(request.target.find("_tb_token_"), std::string::npos);
    }
    EXPECT_GT(marketplace_requests, 0);
  }
};

TEST_F(SellerJourney, TagsEveryKnownBuyerOnceAndNeverSendsThemAgain) {
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_EQ(find<QPlainTextEdit>("编辑框_开发日志").toPlainText(),
            QStringLiteral("开发日志：第一行\n第二行"));
  EXPECT_EQ(find<QPlainTextEdit>("编辑框_更新日志").toPlainText(),
            QStringLiteral("\n\n   更新二\n\n   更新一"));
  EXPECT_TRUE(messages.shown().empty());  // 2.1 is the newest version

  log_in();
  EXPECT_EQ(text_of("透明标签_店铺"), FakeShop::kShopName);
  EXPECT_EQ(messages.shown().back().text, std::string("登录成功店铺：") + FakeShop::kShopName);
  choose_second_tag();
  clear_store();

  std::vector<FileRow> file_rows = buyer_rows(shop());
  QString buyers = write_file("buyers.txt", gbk_file(file_rows));
  import_file(buyers);
  ASSERT_EQ(rows().size(), file_rows.size());
  EXPECT_EQ(text_of("透明标签_会员总数"), std::to_string(file_rows.size()));

  run_to_the_end();

  std::map<std::string, std::vector<std::string>> tagged = shop().tagged();
  std::set<std::string> seen;
  int successes = 0, failures = 0;
  for (std::size_t i = 0; i < rows().size(); ++i) {
    const FileRow& row = file_rows[i];
    std::string id = std::to_string(880000 + std::stoi(row.nick.substr(6)));
    bool known = std::stoi(row.nick.substr(6)) % 20 != 0;
    SCOPED_TRACE(row.nick);
    if (!known) {
      EXPECT_EQ(rows()[i].add_result, "添加失败");
      ++failures;
      if (!row.id.empty()) seen.insert(id);
    } else if (seen.count(id)) {
      EXPECT_EQ(rows()[i].add_result, "已是会员，跳过添加！");
    } else {
      EXPECT_EQ(rows()[i].add_result, "添加成功");
      EXPECT_EQ(tagged[id], std::vector<std::string>{FakeShop::kSecondTagId});
      seen.insert(id);
      ++successes;
    }
  }
  EXPECT_EQ(text_of("透明标签_已添加"), std::to_string(successes));
  EXPECT_EQ(text_of("透明标签_失败"), std::to_string(failures));
  EXPECT_EQ(static_cast<int>(tagged.size()), successes);

  // Every row is handled: the file's rows in its order, each "nick id" (the ID as the file gave
  // it, empty or not) and CR LF, in GBK; nothing is left unhandled.
  std::string every_row;
  for (const FileRow& row : file_rows) every_row += row.nick + " " + row.id + "\r\n";
  EXPECT_EQ(export_rows(true, "handled.txt"), text::utf8_to_gbk(every_row));
  EXPECT_EQ(export_rows(false, "unhandled.txt"), "");
  expect_secrets_over_tls_only();

  // The same file again: no buyer that was added is sent again.
  shop().server().clear_requests();
  import_file(buyers);
  run_to_the_end();
  for (const test::RecordedRequest& request : shop().server().requests()) {
    for (const auto& [id, tags] : tagged) {
      EXPECT_EQ(request.target.find("buyerId=" + id + "&"), std::string::npos) << request.target;
    }
  }
  for (const buyers::BuyerRow& row : rows())
    EXPECT_NE(row.add_result, "添加成功") << row.buyer_nick;
  expect_secrets_over_tls_only();

  // The login window, shown again, closes with the main window.
  find<QAbstractButton>("按钮_登录淘宝").click();
  QPointer<shop::ShopLoginWindow> login = window->shop_login().login_window();
  ASSERT_TRUE(login && login->isVisible());
  window->close();
  EXPECT_TRUE(!login || !login->isVisible());
}

// Start pressed right after choosing another tag, while the marketplace is slow to send the tag
// page again: every buyer goes under the tag that the box shows. A second tag sends the same
// buyers again; the first tag does not.
TEST_F(SellerJourney, TagChosenRightBeforeStartIsTheOneUsed) {
  window->show();
  log_in();
  std::vector<FileRow> file_rows;
  for (int i = 1; i <= 3; ++i) {
    file_rows.push_back({"常客" + std::to_string(i), std::to_string(660000 + i)});
    shop().add_buyer(file_rows.back().nick, file_rows.back().id);
  }
  QString buyers = write_file("buyers.txt", gbk_file(file_rows));
  import_file(buyers);
  run_to_the_end();  // under the first tag

  shop().delay_tag_page(std::chrono::milliseconds(3000));
  auto& tags = find<QComboBox>("组合框_标签");
  tags.setCurrentIndex(1);
  emit tags.activated(1);
  import_file(buyers);
  run_to_the_end();
  for (const FileRow& row : file_rows) {
    EXPECT_EQ(shop().tagged()[row.id], (std::vector<std::string>{"201", FakeShop::kSecondTagId}))
        << row.nick;
  }
  for (const buyers::BuyerRow& row : rows()) EXPECT_EQ(row.add_result, "添加成功");
  shop().delay_tag_page(std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace qv::e2e
