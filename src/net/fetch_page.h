#pragma once

#include <string>

#include "net/cancel_token.h"

namespace qv::net {

// The plain GET of a whole URL as a browser of old would send it: HTTP/1.0, the agent
// "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)", "Accept: */*", the shared store's cookies
// (and the cookies the response sets go back into it), redirects followed. Gives the body whatever
// the status, or empty bytes when no response came (no network, unknown host, empty URL). A
// positive `total_seconds` ends the request sooner than the default limit.
std::string fetch_page(const std::string& url, long total_seconds = 0);

// A fetched page: the body, and the response's header block that tells its charset (both empty
// when no response came).
struct FetchedPage {
  std::string body;
  std::string headers;
};

// fetch_page that the token aborts at once, with the response's headers; empty when it was
// cancelled.
FetchedPage fetch_page_cancellable(const std::string& url, const CancelToken& cancel);

}  // namespace qv::net
