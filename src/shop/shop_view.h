#pragma once

#include <string>
#include <vector>

namespace qv::shop {

// What the shop session shows in the main window: the shop's name, the start button and the
// editable tag list.
class ShopView {
 public:
  virtual ~ShopView() = default;

  virtual void show_shop_name(const std::string& name) = 0;
  virtual void enable_start() = 0;
  // The shop label as before any login, and the start button off unless a run is under way.
  virtual void show_signed_out() = 0;
  // Replaces the tag list's items with these names and selects the one chosen before when it is
  // among them, else the first.
  virtual void show_tags(const std::vector<std::string>& names) = 0;
  // The index of the selected item; -1 when none is selected.
  virtual int selected_tag_index() = 0;
  // Puts the selected item's name back into the list's edit field (empty without a selection).
  virtual void restore_selected_tag_text() = 0;
};

}  // namespace qv::shop
