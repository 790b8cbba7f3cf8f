// Untrusted bytes through the strict JSON reader: parse, walk the tree, and bind into records
// using every binder feature (optional members, skipped keys, array form, raw text).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/text/json_bind.hpp"

namespace fuzz {

namespace json = kovali::json;

struct Leaf {
    std::uint8_t a = 0;
    std::int32_t b = 0;
    std::optional<float> c;
};

struct Root {
    std::string name;
    std::vector<Leaf> leaves;
    std::array<double, 2> pair{};
    std::optional<std::uint64_t> big;
    json::RawJson rest;
};

constexpr auto json_record(json::Tag<Leaf>) {
    return json::record<Leaf>("Leaf", json::field<&Leaf::a>("a"), json::field<&Leaf::b>("b"),
                              json::field<&Leaf::c>("c"))
        .skip_unknown()
        .forms(json::Forms::object_or_array)
        .with_min_elements(2);
}

constexpr auto json_record(json::Tag<Root>) {
    return json::record<Root>("Root", json::field<&Root::name>("name"),
                              json::field<&Root::leaves>("leaves"),
                              json::field<&Root::pair>("pair"), json::field<&Root::big>("big"),
                              json::field<&Root::rest>("rest"));
}

void walk(json::Value v) {
    for (json::Value child : v) {
        (void)child.key();
        (void)child.raw();
        if (child.kind() == json::Kind::number)
            (void)child.literal();
        walk(child);
    }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The scanner and the SAX reader agree on every input: the same tree or the same error.
    if (auto difference = kovali::json::detail::difference(
            kovali::json::parse(text), kovali::json::detail::parse_with_sax(text, {}))) {
        std::fprintf(stderr, "json readers disagree: %s\n", difference->c_str());
        std::abort();
    }
    if (auto doc = kovali::json::parse(text)) {
        fuzz::walk(doc->root());
        (void)kovali::json::describe(doc->root());
    } else {
        (void)doc.error().text();
    }
    if (auto root = kovali::json::read<fuzz::Root>(text)) {
        (void)kovali::json::parse(root->rest.text);
    } else {
        (void)root.error().text();
    }
    return 0;
}
