# Writes a C++ file holding the two Chakra Petch faces and the fallback face as byte arrays.
# Called with -DMEDIUM=<ttf> -DBOLD=<ttf> -DFALLBACK=<ttf> -DOUT=<cpp>.
function(byte_array var file)
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    set(${var} "${bytes}" PARENT_SCOPE)
endfunction()
byte_array(medium ${MEDIUM})
byte_array(bold ${BOLD})
byte_array(fallback ${FALLBACK})
file(WRITE ${OUT}.tmp "// Generated from the Chakra Petch and DejaVu Sans Mono TTF files by embed_fonts.cmake.
#include <engine/ui/embedded_fonts.hpp>

namespace engine::ui {
namespace {
const std::uint8_t medium[] = {
${medium}};
const std::uint8_t bold[] = {
${bold}};
const std::uint8_t fallback[] = {
${fallback}};
}  // namespace

std::span<const std::uint8_t> chakra_petch_medium_ttf() { return medium; }
std::span<const std::uint8_t> chakra_petch_bold_ttf() { return bold; }
std::span<const std::uint8_t> fallback_ttf() { return fallback; }

}  // namespace engine::ui
")
file(RENAME ${OUT}.tmp ${OUT})
