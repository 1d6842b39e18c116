#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/update_texts.h"

// The start-up check against the maker's server: reads the version file and the development log
// into the update texts and offers a newer version's download.
namespace qv {

// A plain GET of the whole URL: the response body, or empty when no response came.
using FetchPage = std::function<std::string(const std::string& url)>;
// Hands an address to the system's default handler.
using OpenLink = std::function<void(const std::string& url)>;

enum class StartUp { Continue, Quit };

inline constexpr char kUpdatePrompt[] = "发现有新版软件！是否现在跳转到新版下载地址？";
inline constexpr char kUpdatePromptTitle[] = "新版更新";
inline constexpr char kUpdateFailure[] = "啊哦！获取不到软件版本信息了，请稍等一会再登录吧！";

// The program's fetch for the update check: net::fetch_page, with every fetch it makes ending
// within 15 s of the first, so that start-up never hangs on the maker's server.
FetchPage update_check_fetch();

// Fills latest_version, download_url, tutorial_url, update_log and dev_log, or leaves all five
// empty and says so when the version file is missing or unreadable. Quit when the user accepted
// a newer version: the program then ends before its main window. The download address is opened
// only when it is an http or https address.
StartUp check_for_update(UpdateTexts& texts, const FetchPage& fetch_page,
                         const OpenLink& open_link);

// The text's leading decimal number (after spaces; full-width digits, signs and point count as
// their ASCII forms), or 0 when it has none.
double version_number(std::string_view text);

}  // namespace qv
