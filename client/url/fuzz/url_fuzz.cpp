// Server-given links and the command line's addresses go through the URL parser: any text must
// parse or fail without crashing, and what parses must serialize to a text that parses again to
// the same URL (the parser's output is a fixed point). Changing the scheme between the web schemes
// the client uses keeps that true.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kovali/url/url.hpp"

namespace {

bool same(const kovali::url::Url& a, const kovali::url::Url& b) {
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
           a.host == b.host && a.port == b.port && a.path == b.path && a.query == b.query &&
           a.fragment == b.fragment;
}

void round_trip(const kovali::url::Url& url) {
    const std::string text = kovali::url::serialize(url);
    const auto again = kovali::url::parse(text);
    if (!again || !same(*again, url) || kovali::url::serialize(*again) != text)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = kovali::url::parse(text);
    if (!url)
        return 0;
    round_trip(*url);
    for (std::string_view scheme : {"https", "wss", "http", "ws"}) {
        kovali::url::Url changed = *url;
        if (kovali::url::set_scheme(changed, scheme))
            round_trip(changed);
    }
    return 0;
}
