#pragma once

#include <string>
#include <string_view>

namespace qv::text {

// A web page's text, as every reader of marketplace pages takes it: the body up to its first NUL,
// read as UTF-8 when the page says so (the bytes "utf-8" begin within its first 499 bytes) or the
// response's header block does ("utf-8" in any case), otherwise as GBK. A byte that the chosen
// charset cannot read becomes U+FFFD: a page is always read, never emptied.
std::string page_text(std::string_view body, std::string_view headers);

}  // namespace qv::text
