#pragma once

#include <functional>
#include <string>

namespace qv {

// Hands the link to the desktop's default handler (browser, messenger or file manager); nothing
// comes back.
void open_link(const std::string& link);

using LinkOpener = std::function<void(const std::string&)>;

// Sends the links to `opener` instead (tests); an empty one restores the desktop's. Gives back
// the opener it replaces. UI thread only.
LinkOpener set_link_opener(LinkOpener opener);

}  // namespace qv
