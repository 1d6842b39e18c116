/*
 * Tests check_for_update with a fake fetch that serves the version file and the developer log from
 * an in-memory map and records each requested address, and a fake opener that records links
 * instead of opening them. Each case checks the start-up decision, the boxes shown with their
 * titles and buttons, the parsed texts, and which files were fetched. Further tables pin how
 * version_number reads a leading decimal number (full-width digits and signs included), the
 * tolerance for calling a version newer, and is_web_link accepting only http and https.
 */
#include "app/update_check.h"

#include <gtest/gtest.h>

#include <map>

#include "core/message_box.h"
#include "support/message_recorder.h"
#include "text/web_link.h"

namespace qv {
namespace {

// Case tables print as their names (also in CTest's test list).
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
  // The return type decltype(c.name, out) removes this overload for any type without a name
  // member, so it never competes with other stream operators and gives the stream back for
  // chaining.
  return out << c.name;
}

// The fake server map answers only these two addresses; any other fetch gets an empty body.
const std::string kVersionUrl = "https://update.quorvane.example/FTPbeifen/pemdo/rj2.txt";
const std::string kDevLogUrl = "https://update.quorvane.example/FTPbeifen/pemdo/gg.txt";
const std::string kDownload = "http://update.quorvane.example/q.zip";
const std::string kTutorial = "https://update.quorvane.example/guide";

// Builds a well-formed version file of four CRLF-ended lines. The value follows the bar on each
// line, in the order version, download, tutorial, log. The gbk cases use single-letter labels and
// still parse, so the order of the lines matters, not the labels.
std::string version_file(const std::string& version, const std::string& download = kDownload) {
  return "版本|" + version + "\r\n下载|" + download + "\r\n教程|" + kTutorial +
         "\r\n日志|A@B@C\r\n";
}

// decision defaults to Continue; the three strings are what UpdateTexts must hold after the check.
struct Expected {
  std::vector<std::string> boxes;  // texts of the message boxes shown, in order
  std::vector<std::string> opened;
  StartUp decision = StartUp::Continue;
  std::string latest_version;
  std::string update_log;
  std::string dev_log;
};

struct UpdateCase {
  const char* name;
  std::string version_body;
  std::string dev_body;
  MessageAnswer answer;
  Expected expected;
};

class UpdateCheck : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCheck, ReadsTheMakersFiles) {
  const UpdateCase& c = GetParam();
  test::MessageRecorder messages;
  // c.answer is the reply to any question box, so in cases that show no prompt it is never used.
  messages.answer_questions(c.answer);
  const std::map<std::string, std::string> server = {{kVersionUrl, c.version_body},
                                                     {kDevLogUrl, c.dev_body}};
  std::vector<std::string> fetched;
  std::vector<std::string> opened;
  UpdateTexts update;
  // Pre-filled so the failure cases, which expect dev_log empty, prove the check clears it instead
  // of leaving a stale value.
  update.dev_log = "left from before";

  const StartUp decision = check_for_update(
      update,
      [&](const std::string& url) {
        fetched.push_back(url);
        auto page = server.find(url);
        // An unknown address yields an empty body, the same as a server that is down.
        return page == server.end() ? std::string() : page->second;
      },
      [&](const std::string& url) { opened.push_back(url); });
  const std::vector<MessageRequest> boxes = messages.shown();

  const Expected& e = c.expected;
  EXPECT_EQ(decision, e.decision);
  EXPECT_EQ(opened, e.opened);
  std::vector<std::string> texts;
  for (const MessageRequest& box : boxes) {
    texts.push_back(box.text);
    // Every box has no icon; only the update prompt has its own title and Yes/No buttons, and
    // every other box has the default title with an Ok button.
    EXPECT_EQ(box.icon, MessageIcon::None);
    if (box.text == kUpdatePrompt) {
      EXPECT_EQ(box.title, kUpdatePromptTitle);
      EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    } else {
      EXPECT_EQ(box.title, kDefaultMessageTitle);
      EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
  }
  EXPECT_EQ(texts, e.boxes);
  EXPECT_EQ(update.latest_version, e.latest_version);
  EXPECT_EQ(update.update_log, e.update_log);
  EXPECT_EQ(update.dev_log, e.dev_log);
  // A parsed version file is recognised by a non-empty latest version, since every failure case
  // expects it empty.
  const bool read = !e.latest_version.empty();
  if (!read) {
    // On failure the download link must be empty too; on success it is not compared here.
    EXPECT_EQ(update.download_url, "");
  }
  EXPECT_EQ(update.tutorial_url, read ? kTutorial : "");
  // The developer log is requested only after the version file parsed, and always second.
  const std::vector<std::string> asked_for = read
                                                 ? std::vector<std::string>{kVersionUrl, kDevLogUrl}
                                                 : std::vector<std::string>{kVersionUrl};
  EXPECT_EQ(fetched, asked_for);
}

const std::string kGbkLog("\xb8\xfc\xd0\xc2\xc8\xd5\xd6\xbe");  // 更新日志 in GBK
const std::string kGbkSmall("\xd0\xa1");  // 小 in GBK, and valid UTF-8 (U+0421) as well

// Worked examples: 2.10 reads as the number 2.1, which same_version shows is not newer, so there
// is no prompt even with Yes ready. 新版 reads as 0, so it gets no prompt either. A download link
// that is not a web link still quits on Yes but opens nothing. GBK files are decoded even when
// their bytes are valid UTF-8, and a bad byte becomes U+FFFD. Extra fields and lines are ignored,
// and a last line without CRLF still counts. Fewer than four lines, a line without a bar, or an
// empty body all show the failure box and leave every text empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheck,
    testing::Values(UpdateCase{"same_version",
                               version_file("2.1"),
                               "dev",
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "A@B@C", "dev"}},
                    UpdateCase{"trailing_zero",
                               version_file("2.10"),
                               "dev",
                               MessageAnswer::Yes,
                               {{}, {}, StartUp::Continue, "2.10", "A@B@C", "dev"}},
                    UpdateCase{"newer_declined",
                               version_file("2.2"),
                               "dev",
                               MessageAnswer::No,
                               {{kUpdatePrompt}, {}, StartUp::Continue, "2.2", "A@B@C", "dev"}},
                    UpdateCase{"newer_accepted",
                               version_file("3"),
                               "dev",
                               MessageAnswer::Yes,
                               {{kUpdatePrompt}, {kDownload}, StartUp::Quit, "3", "A@B@C", "dev"}},
                    UpdateCase{
                        "FullWidthNewer",
                        version_file("２．２"),
                        "dev",
                        MessageAnswer::Yes,
                        {{kUpdatePrompt}, {kDownload}, StartUp::Quit, "２．２", "A@B@C", "dev"}},
                    UpdateCase{"not_numeric",
                               version_file("新版"),
                               "dev",
                               MessageAnswer::Yes,
                               {{}, {}, StartUp::Continue, "新版", "A@B@C", "dev"}},
                    UpdateCase{"download_not_web",
                               version_file("2.2", "file:///etc/passwd"),
                               "dev",
                               MessageAnswer::Yes,
                               {{kUpdatePrompt}, {}, StartUp::Quit, "2.2", "A@B@C", "dev"}},
                    UpdateCase{"gbk_files",
                               "v|2.1\r\nd|x\r\nt|" + kTutorial + "\r\nl|" + kGbkLog + "@\r\n",
                               kGbkLog,
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "更新日志@", "更新日志"}},
                    UpdateCase{"gbk_files_that_are_valid_utf8",
                               "v|2.1\r\nd|x\r\nt|" + kTutorial + "\r\nl|" + kGbkSmall + "\r\n",
                               kGbkSmall,
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "小", "小"}},
                    UpdateCase{"bad_byte_in_dev_log",
                               version_file("2.1"),
                               kGbkLog + "\xff!",
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "A@B@C", "更新日志\uFFFD!"}},
                    UpdateCase{"extra_lines_and_fields",
                               "v|2.1|x\r\nd|d\r\nt|" + kTutorial + "|y\r\nl|A\r\nmore\r\n",
                               "",
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "A", ""}},
                    UpdateCase{"no_final_line_end",
                               "v|2.1\r\nd|d\r\nt|" + kTutorial + "\r\nl|",
                               "dev",
                               MessageAnswer::No,
                               {{}, {}, StartUp::Continue, "2.1", "", "dev"}},
                    UpdateCase{"three_lines",
                               "v|2.2\r\nd|d\r\nt|t\r\n",
                               "dev",
                               MessageAnswer::Yes,
                               {{kUpdateFailure}, {}, StartUp::Continue, "", "", ""}},
                    UpdateCase{"server_down",
                               "",
                               "",
                               MessageAnswer::Yes,
                               {{kUpdateFailure}, {}, StartUp::Continue, "", "", ""}},
                    UpdateCase{"line_without_bar",
                               "v|2.2\r\nd|d\r\ntutorial\r\nl|A\r\n",
                               "dev",
                               MessageAnswer::Yes,
                               {{kUpdateFailure}, {}, StartUp::Continue, "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* name;
  const char* text;
  double value;
};

class VersionNumber : public testing::TestWithParam<NumberCase> {};

// The table shows that ASCII and ideographic spaces before the number are skipped. Full-width
// digits, point and minus count like ASCII ones. Reading stops at the first character that cannot
// continue the number, so 2.1.5 gives 2.1. Text with no leading digit, such as v2, empty text or a
// lone point, gives 0.
TEST_P(VersionNumber, TakesTheLeadingDecimalNumber) {
  EXPECT_DOUBLE_EQ(version_number(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionNumber,
    testing::Values(NumberCase{"plain", "2.1", 2.1}, NumberCase{"trailing_text", "2.2beta", 2.2},
                    NumberCase{"leading_spaces", " 　3", 3},
                    NumberCase{"full_width", "２．１１", 2.11},
                    NumberCase{"full_width_signs", "－１．５", -1.5},
                    NumberCase{"plus_sign", "+4", 4}, NumberCase{"second_point_ends", "2.1.5", 2.1},
                    NumberCase{"no_digits", "v2", 0}, NumberCase{"empty", "", 0},
                    NumberCase{"lone_point", ".", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two differences bracket a tolerance of 0.0000001: 2.1000002 is 0.0000002 above 2.1 and
// exceeds it, while 2.10000005 is only 0.00000005 above and does not.
TEST(Startup, NewerOnlyBeyondTheTolerance) {
  EXPECT_GT(version_number("2.1000002") - version_number("2.1"), 0.0000001);
  EXPECT_LE(version_number("2.10000005") - version_number("2.1"), 0.0000001);
}

struct LinkCase {
  const char* name;
  const char* url;
  bool web;
};

class WebLink : public testing::TestWithParam<LinkCase> {};

// Accepted: http or https in any letter case with a host, whatever characters follow, spaces and
// braces included. Refused: other schemes, an empty host, a relative name and empty text.
TEST_P(WebLink, OnlyHttpAndHttps) { EXPECT_EQ(text::is_web_link(GetParam().url), GetParam().web); }

INSTANTIATE_TEST_SUITE_P(Cases, WebLink,
                         testing::Values(LinkCase{"http", "http://a.example/x.zip", true},
                                         LinkCase{"https", "HTTPS://a.example/", true},
                                         LinkCase{"spaces", "http://a.example/教程 下载.zip", true},
                                         LinkCase{"braces", "http://a.example/{id}?q=a b", true},
                                         LinkCase{"file", "file:///etc/passwd", false},
                                         LinkCase{"script", "javascript:alert(1)", false},
                                         LinkCase{"messenger", "tencent://message/?uin=1", false},
                                         LinkCase{"no_host", "http:///x", false},
                                         LinkCase{"relative", "q.zip", false},
                                         LinkCase{"empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
