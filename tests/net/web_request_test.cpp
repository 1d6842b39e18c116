/*
 * Drives web_request against the fake marketplace set up by WireTest and checks what goes over the
 * wire and what comes back in WebRequest. A call sends a default header block topped up around the
 * caller's headers, cookies from the shared store or from the caller, and a body for POST.
 * Afterwards the request holds the response header block, location, new_cookies and the merged
 * cookies. Other cases cover redirects, proxies, body charsets, cancelling, faulty or endless
 * servers, oversized headers and malformed URLs.
 */
#include "net/web_request.h"

#include <atomic>
#include <memory>
#include <thread>

#include "support/eventually.h"
#include "wire_test.h"

namespace qv::net {
namespace {

const std::string kUrl = "http://crm.taobao.com/label/label_list.htm?a=B";

using WebRequests = WireTest;

// Store cookies for the parent domain and for the host itself are sent, the HttpOnly one included;
// the sibling host's cookie is not.
TEST_F(WebRequests, UrlOnlyRequestSendsTheDefaultBlockAndTheStoreCookies) {
  add(".taobao.com", "cna", "xyz");
  add("crm.taobao.com", "cookie2", "secret", true);
  add("login.taobao.com", "other", "1");
  fake.on("/label/label_list.htm", page("ok"));

  EXPECT_EQ(web_request(kUrl), "ok");

  const test::RecordedRequest request = only_request();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.version, "HTTP/1.1");
  EXPECT_EQ(request.target, "/label/label_list.htm?a=B");
  EXPECT_EQ(request.header("Host"), "crm.taobao.com");
  EXPECT_EQ(request.header("User-Agent"), kDefaultAgent);
  // The default lines follow in this order, and the Referer is the requested URL itself.
  EXPECT_NE(request.header_block.find("Referer: " + kUrl +
                                      "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                      "Content-Type: application/x-www-form-urlencoded"),
            std::string::npos);
  const std::string cookies = request.header("Cookie");
  EXPECT_NE(cookies.find("cna=xyz"), std::string::npos);
  EXPECT_NE(cookies.find("cookie2=secret"), std::string::npos);
  EXPECT_EQ(cookies.find("other"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& header : request.headers) names.push_back(header.first);
  // Host, User-Agent, Referer, Accept, Accept-Language, Content-Type and Cookie make the seven, so
  // any extra line would raise the count.
  EXPECT_EQ(names.size(), 7u) << request.header_block;
}

TEST_F(WebRequests, ConnectionIsReusedOnTheSameThread) {
  fake.on("/a", page("1"));
  EXPECT_EQ(web_request("http://crm.taobao.com/a"), "1");
  EXPECT_EQ(web_request("http://crm.taobao.com/a"), "1");
  // Both calls run on the test thread, so the second one rides the first one's connection.
  EXPECT_EQ(fake.connection_count(), 1);
}

// headers is the caller's block. agent, referer_lines and accept_lines are what the sent request
// must show once defaults are added where missing.
struct BlockCase {
  const char* name;
  std::string headers;
  std::string agent;
  int referer_lines;
  int accept_lines;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class HeaderBlock : public WireTest, public testing::WithParamInterface<BlockCase> {};

TEST_P(HeaderBlock, AddsOnlyTheMissingDefaults) {
  fake.on("/p", page("ok"));
  WebRequest request;
  request.url = "http://crm.taobao.com/p";
  request.headers = GetParam().headers;
  web_request(request);
  const test::RecordedRequest sent = only_request();
  EXPECT_EQ(sent.header("User-Agent"), GetParam().agent);
  EXPECT_EQ(sent.header_count("Referer"), GetParam().referer_lines);
  EXPECT_EQ(sent.header_count("Accept"), GetParam().accept_lines);
  // Content-Type goes out exactly once in every case, whatever the caller's block holds.
  EXPECT_EQ(sent.header_count("Content-Type"), 1);
}

// Referer is matched by exact case, so a lower-case referer line is not seen and a default Referer
// joins it, giving two. User-Agent is found in any case and trimmed, even as the last line with no
// line end. Bare or doubled line breaks in the caller's block do not cut off the defaults that
// follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderBlock,
    testing::Values(
        BlockCase{"own_referer_kept", "Referer: http://x/", kDefaultAgent, 1, 1},
        BlockCase{"lower_case_referer_not_recognised", "referer: http://x/", kDefaultAgent, 2, 1},
        BlockCase{"agent_from_block", "X-A: 1\r\nuser-agent:  Own/1.0 \r\nAccept: text/html",
                  "Own/1.0", 1, 1},
        BlockCase{"agent_at_end_of_block", "User-Agent: Last", "Last", 1, 1},
        BlockCase{"stray_line_breaks_cannot_end_the_block", "X-A: 1\n\nX-B: 2\r\n\r\n",
                  kDefaultAgent, 1, 1}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(WebRequests, PostSendsBodyBytesBeforeBodyText) {
  fake.on("/post", page("done"));
  WebRequest request;
  request.url = "http://crm.taobao.com/post";
  // 1 selects POST, as the first recorded method shows.
  request.method = 1;
  request.body_text = "text=1";
  // Three bytes with a NUL inside. body_bytes is sent in place of body_text, and its length must
  // survive the NUL.
  request.body_bytes = std::string("b\0y", 3);
  EXPECT_EQ(web_request(request), "done");
  request.body_bytes.clear();
  // With body_bytes empty, body_text becomes the body, and no Expect header is sent.
  web_request(request);
  web_request(request.url);  // the thread's handle goes back to GET
  const auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, std::string("b\0y", 3));
  EXPECT_EQ(sent[1].body, "text=1");
  EXPECT_EQ(sent[1].header("Expect"), "");
  EXPECT_EQ(sent[2].method, "GET");
  EXPECT_EQ(sent[2].body, "");
}

TEST_F(WebRequests, CallerCookiesBypassTheStoreAndAreMerged) {
  add(".taobao.com", "cna", "xyz");
  fake.on("/c", page("ok", {{"Set-Cookie", "b=3; Path=/"}, {"Set-Cookie", "c=4; HttpOnly"}}));
  WebRequest request;
  request.url = "http://crm.taobao.com/c";
  // Caller cookies replace the store's, so the store's cna is not sent.
  request.cookies = "a=1; b=2";
  EXPECT_EQ(web_request(request), "ok");
  EXPECT_EQ(only_request().header("Cookie"), "a=1; b=2");
  EXPECT_EQ(only_request().header_count("Cookie"), 1);
  // The merge takes the spaces out of new_cookies too: the caller sees the merged form.
  EXPECT_EQ(request.new_cookies, "b=3;c=4");
  // The new cookies come first, and the caller's b=2 gives way to the newer b=3. The store is
  // unchanged, so Set-Cookie lines from a call with caller cookies do not reach it.
  EXPECT_EQ(request.cookies, "b=3; c=4; a=1");
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "cna=xyz");
}

TEST_F(WebRequests, EmptyCallerCookiesSendNoCookieLine) {
  add(".taobao.com", "cna", "xyz");
  fake.on("/c", page("ok"));
  WebRequest request;
  request.url = "http://crm.taobao.com/c";
  // Set to empty rather than left alone, cookies still bypass the store, and no Cookie line is
  // sent at all.
  request.cookies = "";
  web_request(request);
  EXPECT_EQ(only_request().header_count("Cookie"), 0);
}

TEST_F(WebRequests, SetCookieLinesGiveNewCookiesAndReachTheStore) {
  fake.on("/s", page("ok", {{"Set-Cookie", "a=1; Path=/"},
                            {"Set-Cookie", "b=2; Domain=.taobao.com; Path=/; HttpOnly"}}));
  WebRequest request;
  request.url = "http://crm.taobao.com/s";
  web_request(request);
  // Only the name=value pairs are kept, joined by a semicolon and a space; Domain, Path and
  // HttpOnly are dropped.
  EXPECT_EQ(request.new_cookies, "a=1; b=2");
  const std::string stored = store_cookie_text("crm.taobao.com", true);
  EXPECT_NE(stored.find("a=1"), std::string::npos);
  EXPECT_NE(stored.find("b=2"), std::string::npos);
  // With false, the HttpOnly cookie b is left out.
  EXPECT_EQ(store_cookie_text("crm.taobao.com", false), "a=1");
}

TEST_F(WebRequests, NoSetCookieGivesEmptyNewCookiesAndTheBlockAsLocation) {
  fake.on("/n", page("ok"));
  WebRequest request;
  request.url = "http://crm.taobao.com/n";
  // A stale value is replaced by empty when no Set-Cookie arrives.
  request.new_cookies = "stale";
  web_request(request);
  EXPECT_EQ(request.new_cookies, "");
  EXPECT_EQ(request.response_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // With no Location header, location receives the whole response header block.
  EXPECT_EQ(request.location, request.response_headers);
}

TEST_F(WebRequests, RedirectIsFollowedUnlessForbidden) {
  fake.on("/old", page("moved", {{"Location", "http://crm.taobao.com/new"}}, 302));
  fake.on("/new", page("new"));

  WebRequest followed;
  followed.url = "http://crm.taobao.com/old";
  EXPECT_EQ(web_request(followed), "new");
  // After the redirect is followed, response_headers hold the final 200 answer, not the 302.
  EXPECT_EQ(followed.response_headers.rfind("HTTP/1.1 200", 0), 0u);

  WebRequest stopped;
  stopped.url = "http://crm.taobao.com/old";
  stopped.no_redirect = true;
  EXPECT_EQ(web_request(stopped), "moved");
  // With no_redirect, the 302's own body is returned and its Location value is left for the
  // caller.
  EXPECT_EQ(stopped.location, "http://crm.taobao.com/new");
}

TEST_F(WebRequests, LocationIsNotClearedOnEntry) {
  fake.on("/n", page("ok"));
  WebRequest request;
  request.url = "http://crm.taobao.com/n";
  request.location = "kept";
  web_request(request);
  // A preset location survives a response without a Location header. An empty one receives the
  // header block, as in the test above.
  EXPECT_EQ(request.location, "kept");
}

TEST_F(WebRequests, ProxyCarriesPlainHttpRequests) {
  // Emptying the host map stops the host from leading to the fake. The request can then reach it
  // only through the proxy, which gets the absolute URL as its target.
  set_host_map({});
  fake.on("http://crm.taobao.com/x", page("via proxy"));
  WebRequest request;
  request.url = "http://crm.taobao.com/x";
  request.proxy = fake.address();
  EXPECT_EQ(web_request(request), "via proxy");
  EXPECT_EQ(only_request().target, "http://crm.taobao.com/x");
}

struct CharsetCase {
  const char* name;
  std::string body;
  test::HeaderList headers;
  std::string text;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class BodyCharset : public WireTest, public testing::WithParamInterface<CharsetCase> {};

TEST_P(BodyCharset, DecodesTheBody) {
  fake.on("/b", page(GetParam().body, GetParam().headers));
  EXPECT_EQ(web_request("http://crm.taobao.com/b"), GetParam().text);
}

// Padding that pushes later text past the early part of the body. There, "utf-8" counts only when
// the headers name the charset.
const std::string kPadding(595, '.');

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyCharset,
    testing::Values(
        CharsetCase{
            "early_utf8_in_body", "<meta charset=utf-8>中文", {}, "<meta charset=utf-8>中文"},
        CharsetCase{"charset_only_in_header",
                    kPadding + "utf-8中文",
                    {{"Content-Type", "text/html; charset=UTF-8"}},
                    kPadding + "utf-8中文"},
        CharsetCase{
            "no_charset_is_gbk", kPadding + "utf-8\xD6\xD0\xCE\xC4", {}, kPadding + "utf-8中文"},
        CharsetCase{
            "upper_case_in_body_is_not_early", "charset=UTF-8 \xD6\xD0", {}, "charset=UTF-8 中"},
        CharsetCase{"cut_at_first_nul", std::string("ab\0cd", 5), {}, "ab"},
        CharsetCase{"binary_body", "\xFF\xFF", {}, "\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

TEST_F(WebRequests, AbortFromAnotherThreadEndsTheRequestAtOnce) {
  set_timeouts({2, 600});  // only the abort can end this request
  test::ScriptedResponse stalled = page(std::string(1000, 'x'));
  stalled.behaviour = test::Behaviour::Stall;
  // The fake sends 10 bytes of the 1000-byte body, then goes quiet with the connection still open.
  stalled.stall_after = 10;
  fake.on("/slow", stalled);

  // Shared with the worker, which outlives the test when the abort does not end its request.
  struct Call {
    CancelToken cancel;
    WebRequest request;
    std::string result = "not returned";
    std::atomic<bool> returned{false};
  };
  auto call = std::make_shared<Call>();
  call->request.url = "http://crm.taobao.com/slow";
  call->request.cancel = &call->cancel;
  std::thread worker([call] {
    call->result = web_request(call->request);
    call->returned = true;
  });
  // The cancel comes only once the fake has the request, so it hits a request in flight.
  const bool sent = test::eventually([&] { return !fake.requests().empty(); });
  call->cancel.cancel();
  const bool returned = test::eventually([&] { return call->returned.load(); });
  if (!returned) {
    // Detached rather than joined, so a worker stuck in the request cannot hang the test; the
    // shared Call keeps its data alive.
    worker.detach();
    FAIL() << "the aborted request did not return";
  }
  worker.join();
  ASSERT_TRUE(sent);
  // An aborted call gives empty text and empty response headers, not the 10 bytes already read.
  EXPECT_EQ(call->result, "");
  EXPECT_EQ(call->request.response_headers, "");

  // The token stays cancelled, so a later call with it returns empty at once.
  EXPECT_EQ(web_request("http://crm.taobao.com/slow", &call->cancel), "");
  EXPECT_EQ(fake.requests().size(), 1u);  // a cancelled token sends nothing more
}

// raw holds the bytes the Raw cases send, stall_after the number of body bytes sent before a
// stall, and text the expected result.
struct FaultCase {
  const char* name;
  test::Behaviour behaviour;
  std::string raw;
  std::string body;
  std::size_t stall_after;
  std::string text;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultyServer : public WireTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyServer, GivesABoundedEmptyOrPartialResult) {
  test::ScriptedResponse response = page(GetParam().body);
  response.behaviour = GetParam().behaviour;
  response.raw = GetParam().raw;
  response.stall_after = GetParam().stall_after;
  fake.on("/f", response);
  WebRequest request;
  request.url = "http://crm.taobao.com/f";
  EXPECT_EQ(web_request(request), GetParam().text);
}

// A server that hangs, drops the connection or sends garbage gives empty text. One that sends less
// than its Content-Length and closes, or stalls midway, gives what arrived first.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyServer,
    testing::Values(
        FaultCase{"hangs", test::Behaviour::Hang, "", "", 0, ""},
        FaultCase{"drops", test::Behaviour::Drop, "", "", 0, ""},
        FaultCase{"garbage", test::Behaviour::Raw, "\x01\xFFgarbage\r\n\r\n", "", 0, ""},
        FaultCase{"short_body_then_close", test::Behaviour::Raw,
                  "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", "", 0, "short"},
        FaultCase{"stalls_mid_body", test::Behaviour::Stall, "", "0123456789abcdef", 10,
                  "0123456789"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A server that never stops sending, or sends too much, ends the request as if it were
// unreachable: the total time and the body size are bounded.
struct LimitCase {
  const char* name;
  test::ScriptedResponse response;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class BoundedServer : public WireTest, public testing::WithParamInterface<LimitCase> {};

// The cases named over the limit send 5000 body bytes, announced or not. The trickling one keeps
// sending pieces 200 ms apart.
TEST_P(BoundedServer, GivesUpLikeAnUnreachableHost) {
  set_timeouts({2, 1, 2, 4096});
  fake.on("/f", GetParam().response);
  WebRequest request;
  request.url = "http://crm.taobao.com/f";
  EXPECT_EQ(web_request(request), "");
  EXPECT_EQ(request.response_headers, "");
}

// Each case gets the 200 ms pause between trickled pieces.
test::ScriptedResponse limit_case(test::Behaviour behaviour, std::string body, std::string raw) {
  test::ScriptedResponse response;
  response.behaviour = behaviour;
  response.body = std::move(body);
  response.raw = std::move(raw);
  response.trickle_pause = std::chrono::milliseconds(200);
  return response;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedServer,
    testing::Values(LimitCase{"trickles_a_byte_now_and_then",
                              limit_case(test::Behaviour::Trickle, "<html>", "")},
                    LimitCase{"announces_a_body_over_the_limit",
                              limit_case(test::Behaviour::Answer, std::string(5000, 'x'), "")},
                    LimitCase{"sends_a_body_over_the_limit_unannounced",
                              limit_case(test::Behaviour::Raw, "",
                                         "HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'x'))}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(WebRequests, UnreachableHostGivesEmptyResult) {
  // Port 1 on the local host is expected to have no listener, so the connection fails.
  set_host_map({{{"crm.taobao.com", "127.0.0.1:1"}}, ""});
  WebRequest request;
  request.url = "http://crm.taobao.com/x";
  EXPECT_EQ(web_request(request), "");
  EXPECT_EQ(request.new_cookies, "");
}

TEST_F(WebRequests, OversizedHeaderBlocksPassWhole) {
  test::HeaderList headers;
  for (int i = 0; i < 60; ++i) {
    headers.emplace_back("Set-Cookie",
                         "c" + std::to_string(i) + "=" + std::string(200, 'v') + "; Path=/");
  }
  fake.on("/big", page("ok", headers));
  WebRequest request;
  request.url = "http://crm.taobao.com/big";
  // A 20000-byte request header must reach the fake unshortened.
  request.headers = "X-Big: " + std::string(20000, 'h');
  EXPECT_EQ(web_request(request), "ok");
  EXPECT_GT(request.response_headers.size(), 12000u);
  EXPECT_NE(request.new_cookies.find("c59="), std::string::npos);
  EXPECT_EQ(only_request().header("X-Big").size(), 20000u);
}

struct BadUrlCase {
  const char* name;
  std::string url;
  std::string target;  // what reaches the fake; empty: nothing is sent
};

void PrintTo(const BadUrlCase& c, std::ostream* os) { *os << c.name; }

class BadUrl : public WireTest, public testing::WithParamInterface<BadUrlCase> {};

TEST_P(BadUrl, IsRefusedOrSentSafely) {
  fake.on("/a b", page("spaced"));
  WebRequest request;
  request.url = GetParam().url;
  request.location = "untouched";
  web_request(request);
  const auto sent = fake.requests();
  if (GetParam().target.empty()) {
    EXPECT_TRUE(sent.empty());
  } else {
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, GetParam().target);
  }
}

// A URL with no host, an empty string, a port above 65535 or a space in the host sends nothing. A
// URL without a scheme still goes out. Spaces, non-ASCII text and CR LF in the path are
// percent-encoded, so a line break cannot start a new header line.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUrl,
    testing::Values(BadUrlCase{"no_host", "http:///x", ""}, BadUrlCase{"empty", "", ""},
                    BadUrlCase{"port_too_big", "http://crm.taobao.com:99999/x", ""},
                    BadUrlCase{"space_in_host", "http://crm taobao.com/x", ""},
                    BadUrlCase{"spaces_and_chinese_in_path", "crm.taobao.com/a b?n=中",
                               "/a%20b?n=%E4%B8%AD"},
                    BadUrlCase{"line_break_in_path", "http://crm.taobao.com/x\r\nX-Evil: 1",
                               "/x%0D%0AX-Evil:%201"}),
    [](const testing::TestParamInfo<BadUrlCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::net
