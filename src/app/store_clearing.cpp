/*
 * Closes the store's records, warns when its file is missing, and empties the records only after
 * the user confirms, reporting success or failure.
 */
#include "app/store_clearing.h"

#include "core/message_box.h"
#include "store/store.h"

namespace qv {

void clear_store_on_request(store::Store& store) {
  store.close_records();
  if (!store.file_found()) message_box("数据库找不到，可能已缺失！", "错误");
  // Any answer but Ok leaves the records as they are.
  if (message_box("清空数据库将影响软件打标导入去重复功能！您确认要清空？？", "警告",
                  MessageButtons::OkCancel) != MessageAnswer::Ok) {
    return;
  }
  if (store.clear_records()) {
    message_box("数据库已清空！", "成功");
  } else {
    message_box("数据库清空失败！", "错误");
  }
}

}  // namespace qv
