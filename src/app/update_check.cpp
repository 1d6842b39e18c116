/*
 * Runs the start-up update check against the maker's server. check_for_update fetches the version
 * file, decodes it with page_text and splits it at CR LF. It then requires four "label|value"
 * lines and copies each second field into UpdateTexts, then fetches the development log.
 * version_number turns the newest and the own version texts into numbers; a newer one leads to a
 * prompt, opens the download address and returns Quit. update_check_fetch gives every fetch of one
 * check a single shared deadline, started by the first fetch.
 */
#include "app/update_check.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <optional>

#include "core/hosts.h"
#include "core/message_box.h"
#include "core/version.h"
#include "net/fetch_page.h"
#include "text/charset.h"
#include "text/split_text.h"
#include "text/utf8_or_gbk.h"
#include "text/web_link.h"

namespace qv {
namespace {

constexpr char kVersionFilePath[] = "/FTPbeifen/pemdo/rj2.txt";
constexpr char kDevLogPath[] = "/FTPbeifen/pemdo/gg.txt";
// A difference this small or smaller, including 0 for equal versions, is not an update.
constexpr double kNewerBy = 0.0000001;
// One limit for all fetches of a check together, not per fetch.
constexpr std::chrono::seconds kUpdateCheckLimit{15};

std::string maker_url(const char* path) { return std::string("https://") + hosts::kMaker + path; }

// The maker's files are GBK; one is taken as UTF-8 only on clear evidence, since GBK text is
// often valid UTF-8 by accident. A byte that is no GBK character becomes U+FFFD, so that one bad
// byte never loses the whole text.
std::string page_text(const std::string& bytes) {
  return text::is_evidently_utf8(bytes) ? bytes : text::gbk_to_utf8(bytes);
}

// The value of a "label|value|..." line: its second field, empty when there is none.
std::string second_field(const std::string& line) {
  const std::vector<std::string> fields = text::split_text(line, "|");
  return fields.size() >= 2 ? fields[1] : std::string();
}

void clear_version_fields(UpdateTexts& texts) {
  texts.latest_version.clear();
  texts.download_url.clear();
  texts.tutorial_url.clear();
  texts.update_log.clear();
  texts.dev_log.clear();
}

}  // namespace

double version_number(std::string_view text) {
  static const struct {
    std::string_view full_width;
    char ascii;
  } forms[] = {{"＋", '+'}, {"－", '-'}, {"．", '.'}, {"０", '0'}, {"１", '1'},
               {"２", '2'}, {"３", '3'}, {"４", '4'}, {"５", '5'}, {"６", '6'},
               {"７", '7'}, {"８", '8'}, {"９", '9'}};
  std::string ascii;  // the text's ASCII form, as far as it can still be part of a number
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    std::size_t length = 1;
    // A matching full-width form replaces c and the step length with its ASCII character and its
    // byte length; otherwise the byte is taken as it is, one byte long.
    for (const auto& form : forms) {
      if (text.substr(at, form.full_width.size()) == form.full_width) {
        c = form.ascii;
        length = form.full_width.size();
      }
    }
    // Spaces, ASCII or ideographic (three bytes in UTF-8), are skipped only before the number
    // begins; a space after it ends the number.
    if (ascii.empty() && (c == ' ' || text.substr(at, 3) == "　")) {
      at += c == ' ' ? 1 : 3;
      continue;
    }
    // A sign counts only as the first character, and a second point ends the number. For example
    // "２．１ beta" gives "2.1", "2.1.3" gives "2.1", and "v2" gives "" and so 0.
    const bool sign = (c == '+' || c == '-') && ascii.empty();
    const bool digit = c >= '0' && c <= '9';
    const bool point = c == '.' && ascii.find('.') == std::string::npos;
    if (!sign && !digit && !point) break;
    ascii += c;
    at += length;
  }
  std::string_view number = ascii;
  double sign = 1;
  // std::from_chars accepts no leading '+', so the sign is taken off here and applied to the value
  // afterwards.
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    sign = number[0] == '-' ? -1 : 1;
    number.remove_prefix(1);
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  // An empty number, a lone ".", or a value out of range makes from_chars fail, and the result is
  // then 0.
  return result.ec == std::errc() ? sign * value : 0;
}

FetchPage update_check_fetch() {
  // The deadline starts empty, and every copy of the returned callable shares it through the
  // shared_ptr.
  auto deadline = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return [deadline](const std::string& url) {
    const auto now = std::chrono::steady_clock::now();
    if (!*deadline) *deadline = now + kUpdateCheckLimit;
    // The time left is rounded up: 2.3 s left after a 12.7 s first fetch gives 3. Once it is past,
    // the fetch is not made and its result is empty.
    const auto left = std::chrono::ceil<std::chrono::seconds>(**deadline - now).count();
    return left > 0 ? net::fetch_page(url, static_cast<long>(left)) : std::string();
  };
}

StartUp check_for_update(UpdateTexts& texts, const FetchPage& fetch_page,
                         const OpenLink& open_link) {
  const std::vector<std::string> lines =
      text::split_text(page_text(fetch_page(maker_url(kVersionFilePath))), "\r\n");
  // Fewer than four lines, including an empty page from a failed or timed-out fetch, counts as
  // unreadable. Lines after the fourth are ignored.
  bool readable = lines.size() >= 4;
  for (std::size_t i = 0; readable && i < 4; ++i) {
    readable = lines[i].find('|') != std::string::npos;
  }
  if (!readable) {
    // Clearing the fields keeps the window from showing a mix of old and missing values.
    clear_version_fields(texts);
    message_box(kUpdateFailure);
    return StartUp::Continue;
  }
  texts.latest_version = second_field(lines[0]);
  texts.download_url = second_field(lines[1]);
  texts.tutorial_url = second_field(lines[2]);
  texts.update_log = second_field(lines[3]);
  // A failed development-log fetch leaves dev_log empty; it does not fail the check.
  texts.dev_log = page_text(fetch_page(maker_url(kDevLogPath)));

  // For example, latest "2.2" against "2.1" gives 0.1 and the user is asked. An unreadable latest
  // version gives 0, which is never newer.
  if (version_number(texts.latest_version) - version_number(kVersion) <= kNewerBy) {
    return StartUp::Continue;
  }
  if (message_box(kUpdatePrompt, kUpdatePromptTitle, MessageButtons::YesNo) != MessageAnswer::Yes) {
    return StartUp::Continue;
  }
  // Quit is returned even when the address is not a web link and nothing is opened.
  if (text::is_web_link(texts.download_url)) open_link(texts.download_url);
  return StartUp::Quit;
}

}  // namespace qv
