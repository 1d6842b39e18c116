/*
 * Converts between GB18030, UTF-16 and UTF-8 through POSIX iconv, and checks bytes for well-formed
 * UTF-8. convert grows its output buffer whenever iconv runs out of room, and on an invalid or
 * truncated sequence skips step bytes and writes a replacement instead of stopping. is_valid_utf8
 * is a separate decoder that does not use iconv.
 */
#include "buyers/gbk_codec.h"

#include <iconv.h>

#include <cerrno>

namespace qv::buyers {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Converts with iconv; input that cannot be converted is replaced, one unit of `step` bytes at a
// time, by `replacement` (already in the target encoding).
std::string convert(std::string_view input, const char* from, const char* to, std::size_t step,
                    std::string_view replacement) {
  std::string output;
  iconv_t cd = iconv_open(to, from);
  // When iconv does not support the pair, the result is empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return output;
  // Starting room is twice the input plus slack: 10 input bytes get 36 bytes.
  output.resize(input.size() * 2 + 16);
  // iconv takes its input as char** although it does not write through it.
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  std::size_t written = 0;
  while (in_left > 0) {
    char* out = output.data() + written;
    std::size_t out_left = output.size() - written;
    std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
    // Recomputed from out_left after each call; out is rebuilt each loop because a resize may move
    // the buffer.
    written = output.size() - out_left;
    // A result other than -1 means the rest of the input was converted.
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // On E2BIG the buffer doubles and the next call resumes where iconv stopped.
      output.resize(output.size() * 2);
    } else {  // EILSEQ or EINVAL: an invalid or truncated sequence
      // step is 1 for byte encodings and 2 for UTF-16, so a bad unit is dropped whole; min keeps a
      // truncated tail from being overrun.
      std::size_t skip = std::min(step, in_left);
      in += skip;
      in_left -= skip;
      // Writes the replacement into the spare room at written; the check below keeps at least 16
      // bytes spare for the next call.
      output.replace(written, replacement.size(), replacement);
      written += replacement.size();
      if (output.size() - written < 16) output.resize(output.size() * 2);
    }
  }
  iconv_close(cd);
  // Cuts off the unused room.
  output.resize(written);
  return output;
}

}  // namespace

std::string gbk_bytes_to_utf8(std::string_view bytes) {
  // Each rejected byte gets its own U+FFFD, so two bad bytes give two replacement characters.
  return convert(bytes, "GB18030", "UTF-8", 1, kReplacement);
}

std::string utf8_to_gbk_bytes(std::string_view text) {
  // Each input byte iconv rejects is skipped and written as '?'.
  return convert(text, "UTF-8", "GB18030", 1, "?");
}

std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
  return convert(bytes, big_endian ? "UTF-16BE" : "UTF-16LE", "UTF-8", 2, kReplacement);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    unsigned int code = 0;
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is invalid.
    if (at + length > bytes.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      auto next = static_cast<unsigned char>(bytes[at + i]);
      // Each continuation byte must have the form 10xxxxxx; its low six bits are shifted into
      // code.
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0 with length 3, below 0x800, so it is overlong; two-byte overlongs were
    // already excluded by the lead range.
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // U+D800 to U+DFFF are UTF-16 surrogates and have no UTF-8 form.
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // F4 90 80 80 decodes to 0x110000 and fails here.
    if (overlong || surrogate || code > 0x10FFFF) return false;
    at += length;
  }
  return true;
}

}  // namespace qv::buyers
