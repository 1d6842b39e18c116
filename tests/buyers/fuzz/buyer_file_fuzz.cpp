// Fuzz target for the buyer-file reader: any bytes decode to valid UTF-8 and parse into rows
// without crashing, and no field of a row holds a space or a line feed.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "buyers/buyer_file.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      qv::buyers::decode_buyer_file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!qv::text::utf8::is_valid(text)) std::abort();
  const qv::buyers::BuyerRows rows = qv::buyers::parse_buyer_text(text);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows.buyer_nick(i).find_first_of(" \n") != std::string_view::npos ||
        rows.buyer_id(i).find_first_of(" \n") != std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
