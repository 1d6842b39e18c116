#pragma once

#include <string>
#include <vector>

#include "shop/shop_view.h"

namespace qv::shop {

// The main window's shop controls as plain data; the tag list acts as an editable combo box.
class FakeShopView : public ShopView {
 public:
  void show_shop_name(const std::string& name) override { shop_name = name; }
  void enable_start() override { start_enabled = true; }
  void show_signed_out() override {
    shop_name = "当前未登录店铺";
    start_enabled = false;
  }
  void show_tags(const std::vector<std::string>& names) override {
    tags = names;
    selected = 0;
    edit_text = names.front();
  }
  int selected_tag_index() override { return selected; }
  void restore_selected_tag_text() override {
    edit_text = selected >= 0 ? tags[static_cast<std::size_t>(selected)] : std::string();
  }

  // The seller picks an item.
  void choose(int index) {
    selected = index;
    edit_text = tags[static_cast<std::size_t>(index)];
  }

  std::string shop_name = "当前未登录店铺";
  bool start_enabled = false;
  std::vector<std::string> tags;
  int selected = -1;
  std::string edit_text;
};

}  // namespace qv::shop
