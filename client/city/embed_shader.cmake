# Writes a C++ file defining `std::string_view NAME()` that returns a GLSL file's text, stored as
# a byte array (string literals have length limits on some compilers).
# Called with -DIN=<glsl> -DNAME=<function> -DOUT=<cpp>.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${IN} by embed_shader.cmake.
#include <string_view>

namespace kovali::shaders {
namespace {
const char text[] = {
${bytes}};
}  // namespace

std::string_view ${NAME}() { return {text, sizeof text}; }

}  // namespace kovali::shaders
")
file(RENAME ${OUT}.tmp ${OUT})
