# Writes OUTPUT, a C++ source holding ENGINE (the engine library) and SKIN (the default skin) as
# byte arrays. Run with cmake -P at build time.
function(byte_array path variable)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

byte_array("${ENGINE}" engine_bytes)
byte_array("${SKIN}" skin_bytes)
file(WRITE "${OUTPUT}.tmp" "// Generated from the skin engine and the default skin; do not edit.
#include \"skin/embedded_skin.h\"

namespace qv::skin {
namespace {

const unsigned char engine[] = {
    ${engine_bytes}};

const unsigned char skin[] = {
    ${skin_bytes}};

}  // namespace

std::string_view embedded_engine_image() {
  return {reinterpret_cast<const char*>(engine), sizeof engine};
}

std::string_view embedded_skin() { return {reinterpret_cast<const char*>(skin), sizeof skin}; }

}  // namespace qv::skin
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
