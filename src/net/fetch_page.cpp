/*
 * Both public calls go through fetch, which fills one HttpCall with fixed old-browser settings and
 * runs it through perform; a missing response or a cancellation becomes an empty FetchedPage.
 */
#include "net/fetch_page.h"

#include "net/internet_client.h"
#include "net/url_parts.h"

namespace qv::net {

namespace {

FetchedPage fetch(const std::string& url, const CancelToken* cancel, long total_seconds) {
  if (url.empty()) return {};
  HttpCall call;
  call.url = url;
  call.http_1_0 = true;
  call.agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
  call.header_lines = {"Accept: */*"};
  // An https URL may only be redirected to https.
  call.https_redirects_only = is_https(url);
  call.total_seconds = total_seconds;
  call.cancel = cancel;
  HttpReply reply = perform(call);
  if (!reply.responded || reply.cancelled) return {};
  return {std::move(reply.body), std::move(reply.headers)};
}

}  // namespace

std::string fetch_page(const std::string& url, long total_seconds) {
  return fetch(url, nullptr, total_seconds).body;
}

FetchedPage fetch_page_cancellable(const std::string& url, const CancelToken& cancel) {
  // 0 keeps the default total limit.
  return fetch(url, &cancel, 0);
}

}  // namespace qv::net
