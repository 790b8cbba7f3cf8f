// Generates src/char_class_tables.inc from ICU (not part of the build):
//   g++ -O1 char_class_gen.cpp $(pkg-config --libs --cflags icu-uc) -o gen && ./gen >
//   ../src/char_class_tables.inc
// Prints the ranges of Alphabetic and of numeric (Nd, Nl, No) code points.
#include <unicode/uchar.h>
#include <cstdio>
#include <functional>
static void ranges(const char* name, const std::function<bool(UChar32)>& in) {
    std::printf("constexpr Range %s[] = {\n", name);
    int n = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (!in(c))
            continue;
        UChar32 e = c;
        while (e + 1 <= 0x10FFFF && in(e + 1))
            ++e;
        std::printf("    {0x%X, 0x%X},\n", c, e);
        ++n;
        c = e;
    }
    std::printf("};\n");
    std::fprintf(stderr, "%s: %d ranges\n", name, n);
}
int main() {
    std::printf("// Unicode %s\n", U_UNICODE_VERSION);
    ranges("kAlphabetic", [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0; });
    ranges("kNumeric", [](UChar32 c) {
        const auto t = u_charType(c);
        return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
    });
}
