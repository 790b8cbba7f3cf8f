// protoc-gen-kovali: generates the wire protocol's plain value structs and their codec.
//
//   protoc --plugin=protoc-gen-kovali=PATH --kovali_out=namespace=NS:OUT_DIR FILE.proto
//
// writes OUT_DIR/kovali/protocol/FILE.hpp and OUT_DIR/FILE.cpp; the .cpp includes "wire.hpp"
// (protocol/src), the primitive readers and writers.
//
// How proto names become C++ names (everything inside namespace NS):
// - A top-level message or enumeration keeps its name: `message RoundZone` -> `NS::RoundZone`.
// - A nested type lives in a namespace named after its parent in snake_case:
//   `EntityState.Transform` -> `NS::entity_state::Transform`,
//   `ClientCommand.CommandType` -> `NS::client_command::CommandType`.
// - Fields keep their proto names (`center_x`); a field named like a C++ keyword or like one of
//   the members every message gets (`clear`, `encoded_len`, `encode`, `encode_to_vec`, `decode`,
//   `debug_string`) is refused.
// - A oneof becomes `std::optional<PARENT::NAME>`, where `PARENT::NAME` is a `std::variant` of
//   the member message types, in field order: `ServerMessage.payload` ->
//   `std::optional<NS::server_message::Payload>`; the oneof's name in UpperCamelCase names the
//   alias, each member field's name in UpperCamelCase names its case in the text form
//   (`round_zone` -> `RoundZone`, carrying a `RoundZoneEvent`).
// - An enumeration is a struct of `static constexpr int32_t` constants; fields hold the raw
//   int32_t. A value's constant drops the enumeration's name in SCREAMING_SNAKE_CASE plus "_"
//   when the value starts with it, then is written in UpperCamelCase:
//   RoundPhase.ROUND_PHASE_RESULTS -> `RoundPhase::Results`, CommandType.CHAT_NPC ->
//   `CommandType::ChatNpc`, ArcadeActionKind.ARCADE_ACTION_JOIN -> `ArcadeActionKind::
//   ArcadeActionJoin`. `from_str_name` takes the value name as written in the .proto file.
// - Scalars: uint32 -> uint32_t, int32 -> int32_t, uint64 -> uint64_t, int64 -> int64_t,
//   bool, float, string -> std::string, bytes -> std::vector<uint8_t>; `optional` scalars ->
//   std::optional<T>; singular messages -> std::optional<T>; repeated -> std::vector<T>.
// - Failure paths name each level "Message.field" with the message's own (unqualified) name and,
//   for a oneof member, the oneof's name: "Transform.x", "ServerMessage.payload".
// Other field types (double, fixed, zigzag, groups, maps) and scalar oneof members are refused.
#include <fmt/core.h>
#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <algorithm>
#include <cctype>
#include <expected>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

// Success, or why the package definition cannot be generated.
using Check = std::expected<void, std::string>;

std::string snake_case(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if (std::isupper(static_cast<unsigned char>(ch))) {
            const bool after_lower =
                i > 0 && (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                          std::isdigit(static_cast<unsigned char>(name[i - 1])));
            const bool before_lower = i > 0 && i + 1 < name.size() &&
                                      std::isupper(static_cast<unsigned char>(name[i - 1])) &&
                                      std::islower(static_cast<unsigned char>(name[i + 1]));
            if (after_lower || before_lower)
                out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        } else {
            out += ch;
        }
    }
    return out;
}

std::string screaming_snake(const std::string& name) {
    std::string out = snake_case(name);
    for (char& ch : out)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// "round_zone" or "ROUND_ZONE" -> "RoundZone".
std::string upper_camel(const std::string& name) {
    std::string out;
    bool start = true;
    for (const char ch : name) {
        if (ch == '_') {
            start = true;
            continue;
        }
        const auto c = static_cast<unsigned char>(ch);
        out += static_cast<char>(start ? std::toupper(c) : std::tolower(c));
        start = false;
    }
    return out;
}

const std::set<std::string>& cpp_keywords() {
    static const std::set<std::string> words = {
        "alignas",   "alignof",   "and",      "asm",      "auto",      "bool",      "break",
        "case",      "catch",     "char",     "class",    "concept",   "const",     "consteval",
        "constexpr", "constinit", "continue", "co_await", "co_return", "co_yield",  "decltype",
        "default",   "delete",    "do",       "double",   "else",      "enum",      "explicit",
        "export",    "extern",    "false",    "float",    "for",       "friend",    "goto",
        "if",        "inline",    "int",      "long",     "mutable",   "namespace", "new",
        "noexcept",  "not",       "nullptr",  "operator", "or",        "private",   "protected",
        "public",    "register",  "requires", "return",   "short",     "signed",    "sizeof",
        "static",    "struct",    "switch",   "template", "this",      "throw",     "true",
        "try",       "typedef",   "typeid",   "typename", "union",     "unsigned",  "using",
        "virtual",   "void",      "volatile", "while",    "xor",       "int32_t",   "uint32_t",
        "int64_t",   "uint64_t",  "uint8_t",  "size_t",   "std"};
    return words;
}

// Names the generated structs use for their own members.
const std::set<std::string>& member_names() {
    static const std::set<std::string> names = {"clear",         "encoded_len", "encode",
                                                "encode_to_vec", "decode",      "debug_string"};
    return names;
}

// The C++ path of a type relative to the namespace: "entity_state::Transform".
template <class D>
std::string cpp_path(const D* d) {
    std::string prefix;
    for (const pb::Descriptor* p = d->containing_type(); p != nullptr; p = p->containing_type()) {
        prefix = snake_case(p->name()) + "::" + prefix;
    }
    return prefix + d->name();
}

// An identifier for internal functions: "EntityState_Transform".
std::string flat_name(const pb::Descriptor* d) {
    std::string out =
        d->full_name().substr(d->file()->package().empty() ? 0 : d->file()->package().size() + 1);
    std::replace(out.begin(), out.end(), '.', '_');
    return out;
}

// The namespace path that holds a type: "entity_state" or "".
template <class D>
std::vector<std::string> holder_namespaces(const D* d) {
    std::vector<std::string> out;
    for (const pb::Descriptor* p = d->containing_type(); p != nullptr; p = p->containing_type()) {
        out.insert(out.begin(), snake_case(p->name()));
    }
    return out;
}

std::string enum_constant(const pb::EnumDescriptor* e, const pb::EnumValueDescriptor* v) {
    const std::string prefix = screaming_snake(e->name()) + "_";
    std::string name = v->name();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        !std::isdigit(static_cast<unsigned char>(name[prefix.size()]))) {
        name = name.substr(prefix.size());
    }
    return upper_camel(name);
}

bool is_oneof_member(const FD* f) {
    return f->real_containing_oneof() != nullptr;
}
bool is_optional_scalar(const FD* f) {
    return f->has_presence() && !f->is_repeated() && f->type() != FD::TYPE_MESSAGE &&
           !is_oneof_member(f);
}
bool is_numeric(const FD* f) {
    switch (f->type()) {
        case FD::TYPE_UINT32:
        case FD::TYPE_INT32:
        case FD::TYPE_UINT64:
        case FD::TYPE_INT64:
        case FD::TYPE_BOOL:
        case FD::TYPE_ENUM:
        case FD::TYPE_FLOAT:
            return true;
        default:
            return false;
    }
}

bool is_supported(const FD* f) {
    return is_numeric(f) || f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES ||
           f->type() == FD::TYPE_MESSAGE;
}

std::string scalar_type(const FD* f) {
    switch (f->type()) {
        case FD::TYPE_UINT32:
            return "uint32_t";
        case FD::TYPE_INT32:
        case FD::TYPE_ENUM:
            return "int32_t";
        case FD::TYPE_UINT64:
            return "uint64_t";
        case FD::TYPE_INT64:
            return "int64_t";
        case FD::TYPE_BOOL:
            return "bool";
        case FD::TYPE_FLOAT:
            return "float";
        case FD::TYPE_STRING:
            return "std::string";
        case FD::TYPE_BYTES:
            return "std::vector<uint8_t>";
        case FD::TYPE_MESSAGE:
            return "::NS::" + cpp_path(f->message_type());
        default:
            return {};  // refused by Generator::check_fields
    }
}

// The key bytes of a field with the given wire type, as C++ statements "*p++ = 0x..;".
std::string key_writes(const FD* f, int wire_type) {
    uint64_t key = (static_cast<uint64_t>(f->number()) << 3) | static_cast<uint64_t>(wire_type);
    std::string out;
    do {
        uint8_t byte = key & 0x7F;
        key >>= 7;
        if (key != 0)
            byte |= 0x80;
        out += fmt::format("*p++ = 0x{:02X}; ", byte);
    } while (key != 0);
    return out;
}

size_t key_len(const FD* f, int wire_type) {
    uint64_t key = (static_cast<uint64_t>(f->number()) << 3) | static_cast<uint64_t>(wire_type);
    size_t n = 1;
    while (key >= 0x80) {
        key >>= 7;
        ++n;
    }
    return n;
}

int wire_type_of(const FD* f) {
    switch (f->type()) {
        case FD::TYPE_FLOAT:
            return 5;
        case FD::TYPE_STRING:
        case FD::TYPE_BYTES:
        case FD::TYPE_MESSAGE:
            return 2;
        default:
            return 0;
    }
}

const char* wire_type_enum(int wt) {
    switch (wt) {
        case 5:
            return "wire::WireType::ThirtyTwoBit";
        case 2:
            return "wire::WireType::LengthDelimited";
        default:
            return "wire::WireType::Varint";
    }
}

// The uint64_t a varint field of value `x` is written as.
std::string varint_of(const FD* f, const std::string& x) {
    switch (f->type()) {
        case FD::TYPE_INT32:
        case FD::TYPE_ENUM:
            return "static_cast<uint64_t>(static_cast<int64_t>(" + x + "))";
        case FD::TYPE_INT64:
            return "static_cast<uint64_t>(" + x + ")";
        case FD::TYPE_BOOL:
            return "uint64_t{1}";
        default:
            return "static_cast<uint64_t>(" + x + ")";
    }
}

// The field value decoded from the uint64_t varint `v`.
std::string value_of_varint(const FD* f) {
    switch (f->type()) {
        case FD::TYPE_UINT32:
            return "static_cast<uint32_t>(v)";
        case FD::TYPE_INT32:
        case FD::TYPE_ENUM:
            return "static_cast<int32_t>(static_cast<uint32_t>(v))";
        case FD::TYPE_INT64:
            return "static_cast<int64_t>(v)";
        case FD::TYPE_BOOL:
            return "v != 0";
        default:
            return "v";
    }
}

class Generator {
  public:
    Generator(const pb::FileDescriptor* file, std::string ns) : file_(file), ns_(std::move(ns)) {}

    Check run() {
        if (auto ordered = order_messages(); !ordered)
            return ordered;
        if (auto checked = check_fields(); !checked)
            return checked;
        header();
        source();
        return {};
    }

    // "velthorium" for "protocol/velthorium.proto".
    std::string base_name() const {
        std::string n = file_->name();
        const auto slash = n.rfind('/');
        if (slash != std::string::npos)
            n = n.substr(slash + 1);
        return n.substr(0, n.rfind('.'));
    }

    std::string hpp;
    std::string cpp;

  private:
    const pb::FileDescriptor* file_;
    std::string ns_;
    std::vector<const pb::Descriptor*> messages_;  // dependencies first
    std::vector<const pb::EnumDescriptor*> enums_;

    std::string q(std::string text) const {
        // "::NS::" placeholders become the chosen namespace.
        for (size_t pos = text.find("::NS::"); pos != std::string::npos;
             pos = text.find("::NS::", pos)) {
            text.replace(pos, 6, "::" + ns_ + "::");
            pos += ns_.size() + 4;
        }
        return text;
    }

    void collect_enums(const pb::Descriptor* d) {
        for (int i = 0; i < d->enum_type_count(); ++i)
            enums_.push_back(d->enum_type(i));
        for (int i = 0; i < d->nested_type_count(); ++i)
            collect_enums(d->nested_type(i));
    }

    // Depth-first: a message comes after every message it holds, as C++ needs complete types.
    Check visit(const pb::Descriptor* d, std::map<const pb::Descriptor*, int>& state) {
        int& s = state[d];
        if (s == 2)
            return {};
        if (s == 1)
            return std::unexpected("message " + d->full_name() + " contains itself");
        s = 1;
        for (int i = 0; i < d->nested_type_count(); ++i) {
            if (auto r = visit(d->nested_type(i), state); !r)
                return r;
        }
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            if (f->is_map())
                return std::unexpected("map field " + f->full_name() + " is not supported");
            if (f->type() != FD::TYPE_MESSAGE)
                continue;
            if (auto r = visit(f->message_type(), state); !r)
                return r;
        }
        state[d] = 2;
        messages_.push_back(d);
        return {};
    }

    Check order_messages() {
        for (int i = 0; i < file_->enum_type_count(); ++i)
            enums_.push_back(file_->enum_type(i));
        for (int i = 0; i < file_->message_type_count(); ++i)
            collect_enums(file_->message_type(i));
        std::map<const pb::Descriptor*, int> state;
        for (int i = 0; i < file_->message_type_count(); ++i) {
            if (auto r = visit(file_->message_type(i), state); !r)
                return r;
        }
        for (const auto* d : messages_) {
            if (d->file() != file_)
                return std::unexpected("imported messages are not supported");
        }
        return {};
    }

    Check check_fields() const {
        for (const auto* d : messages_) {
            for (int i = 0; i < d->field_count(); ++i) {
                const FD* f = d->field(i);
                if (cpp_keywords().count(f->name()) || member_names().count(f->name())) {
                    return std::unexpected("field " + f->full_name() + " has a reserved C++ name");
                }
                if (!is_supported(f)) {
                    return std::unexpected("field " + f->full_name() + ": unsupported type " +
                                           f->type_name());
                }
                if (is_oneof_member(f) && f->type() != FD::TYPE_MESSAGE) {
                    return std::unexpected("oneof member " + f->full_name() + " must be a message");
                }
            }
            for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
                const pb::OneofDescriptor* o = d->oneof_decl(i);
                std::set<const pb::Descriptor*> types;
                for (int k = 0; k < o->field_count(); ++k) {
                    if (!types.insert(o->field(k)->message_type()).second) {
                        return std::unexpected("oneof " + o->full_name() +
                                               " repeats a message type");
                    }
                }
            }
        }
        return {};
    }

    static std::string field_type(const FD* f) {
        const std::string t = scalar_type(f);
        if (f->is_repeated())
            return "std::vector<" + t + ">";
        if (f->type() == FD::TYPE_MESSAGE || is_optional_scalar(f))
            return "std::optional<" + t + ">";
        return t;
    }

    static std::string oneof_alias(const pb::OneofDescriptor* o) {
        return snake_case(o->containing_type()->name()) + "::" + upper_camel(o->name());
    }

    // Opens or closes namespaces so that `want` is the current nesting.
    static void switch_namespace(std::string& out, std::vector<std::string>& open,
                                 const std::vector<std::string>& want) {
        if (open == want)
            return;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            out += "}  // namespace " + *it + "\n";
        for (const auto& n : want)
            out += "namespace " + n + " {\n";
        open = want;
        out += "\n";
    }

    void header() {
        std::string& h = hpp;
        h += "// Generated by protoc-gen-kovali from " + file_->name() + ". Do not edit.\n";
        h += "#pragma once\n\n";
        h += "#include <cstddef>\n#include <cstdint>\n#include <expected>\n#include <optional>\n";
        h += "#include <span>\n#include <string>\n#include <string_view>\n#include <variant>\n";
        h += "#include <vector>\n\n#include \"kovali/protocol/decode_error.hpp\"\n\n";
        h += "namespace " + ns_ + " {\n\n";
        std::vector<std::string> open;
        for (const auto* e : enums_) {
            switch_namespace(h, open, holder_namespaces(e));
            h += "// enum " + e->full_name() + "\nstruct " + e->name() + " {\n";
            for (int i = 0; i < e->value_count(); ++i) {
                const auto* v = e->value(i);
                h += fmt::format("    static constexpr int32_t {} = {};\n", enum_constant(e, v),
                                 v->number());
            }
            h += "\n    // The value whose name in the package definition is `name` (\"" +
                 e->value(0)->name() + "\"), if any.\n";
            h += "    static std::optional<int32_t> from_str_name(std::string_view name);\n";
            h += "    // The name the text form shows for `value`, or null when it names none.\n";
            h += "    static const char* debug_name(int32_t value);\n};\n\n";
        }
        // Oneof aliases need their member types, so they are written right before their message.
        for (const auto* d : messages_) {
            for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
                const pb::OneofDescriptor* o = d->oneof_decl(i);
                auto holder = holder_namespaces(d);
                holder.push_back(snake_case(d->name()));
                switch_namespace(h, open, holder);
                h += "// oneof " + o->full_name() + "\nusing " + upper_camel(o->name()) +
                     " = std::variant<";
                for (int k = 0; k < o->field_count(); ++k) {
                    h += (k ? ", " : "") + q(scalar_type(o->field(k)));
                }
                h += ">;\n\n";
            }
            switch_namespace(h, open, holder_namespaces(d));
            message_decl(h, d);
        }
        switch_namespace(h, open, {});
        h += "}  // namespace " + ns_ + "\n";
    }

    void message_decl(std::string& h, const pb::Descriptor* d) {
        const std::string name = d->name();
        h += "// message " + d->full_name() + "\nstruct " + name + " {\n";
        std::set<const pb::OneofDescriptor*> done;
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            if (const auto* o = f->real_containing_oneof()) {
                if (done.insert(o).second) {
                    h += "    std::optional<::" + ns_ + "::" + oneof_alias(o) + "> " + o->name() +
                         "{};\n";
                }
                continue;
            }
            // Every member has an initializer so designated initializers may leave any out.
            std::string init = "{}";
            if (!f->is_repeated() && f->type() != FD::TYPE_MESSAGE && !is_optional_scalar(f) &&
                is_numeric(f)) {
                init = f->type() == FD::TYPE_BOOL ? " = false" : " = 0";
            }
            std::string comment;
            if (f->type() == FD::TYPE_ENUM)
                comment = "  // " + cpp_path(f->enum_type());
            h += "    " + q(field_type(f)) + " " + f->name() + init + ";" + comment + "\n";
        }
        if (d->field_count() != 0)
            h += "\n";
        h += "    // Resets every field to its default.\n    void clear();\n";
        h += "    // Exact length of the encoding.\n    size_t encoded_len() const;\n";
        h += "    // Appends the encoding to `out`, growing it once.\n";
        h += "    void encode(std::vector<uint8_t>& out) const;\n";
        h += "    // The encoding in a buffer allocated once at its exact length.\n";
        h += "    std::vector<uint8_t> encode_to_vec() const;\n";
        h += "    static std::expected<" + name +
             ", DecodeError> decode(std::span<const uint8_t> bytes);\n";
        h +=
            "    // Diagnostic text form: the message name and every field in declaration order.\n";
        h += "    std::string debug_string() const;\n\n";
        h += "    bool operator==(const " + name + "&) const = default;\n};\n\n";
    }

    // ---- source ----

    std::string full(const pb::Descriptor* d) const { return "::" + ns_ + "::" + cpp_path(d); }

    void source() {
        std::string& c = cpp;
        c += "// Generated by protoc-gen-kovali from " + file_->name() + ". Do not edit.\n";
        c += "#include \"kovali/protocol/" + base_name() + ".hpp\"\n\n#include \"wire.hpp\"\n\n";
        c += "namespace " + ns_ + " {\nnamespace {\n\n";
        for (const auto* d : messages_) {
            const std::string n = flat_name(d), t = full(d);
            c += "size_t len_" + n + "(const " + t + "& m);\n";
            c += "uint8_t* write_" + n + "(const " + t + "& m, uint8_t* p);\n";
            c += "bool merge_" + n + "(" + t +
                 "& m, const uint8_t*& p, const uint8_t* end, wire::Context& c, int depth);\n";
            c += "void debug_" + n + "(std::string& o, const " + t + "& m);\n";
        }
        c += "\n";
        for (const auto* d : messages_) {
            len_fn(c, d);
            write_fn(c, d);
            merge_fn(c, d);
            debug_fn(c, d);
        }
        c += "}  // namespace\n\n";
        for (const auto* e : enums_)
            enum_defs(c, e);
        for (const auto* d : messages_)
            member_defs(c, d);
        c += "}  // namespace " + ns_ + "\n";
    }

    static std::vector<const FD*> by_number(const pb::Descriptor* d) {
        std::vector<const FD*> fields;
        for (int i = 0; i < d->field_count(); ++i)
            fields.push_back(d->field(i));
        std::sort(fields.begin(), fields.end(),
                  [](const FD* a, const FD* b) { return a->number() < b->number(); });
        return fields;
    }

    static int oneof_index(const FD* f) {
        const auto* o = f->real_containing_oneof();
        for (int k = 0; k < o->field_count(); ++k) {
            if (o->field(k) == f)
                return k;
        }
        return -1;
    }

    // The condition under which a singular field is written, and the expression of its value.
    static std::string present(const FD* f, const std::string& x) {
        if (is_oneof_member(f)) {
            const auto* o = f->real_containing_oneof();
            return fmt::format("m.{0} && m.{0}->index() == {1}", o->name(), oneof_index(f));
        }
        if (f->type() == FD::TYPE_MESSAGE || is_optional_scalar(f))
            return x;
        switch (f->type()) {
            case FD::TYPE_BOOL:
                return x;
            case FD::TYPE_FLOAT:
                return x + " != 0.0f";  // -0.0 is left out, NaN is written
            case FD::TYPE_STRING:
            case FD::TYPE_BYTES:
                return "!" + x + ".empty()";
            default:
                return x + " != 0";
        }
    }
    static std::string value_expr(const FD* f, const std::string& x) {
        if (is_oneof_member(f)) {
            const auto* o = f->real_containing_oneof();
            return fmt::format("std::get<{}>(*m.{})", oneof_index(f), o->name());
        }
        if (f->type() == FD::TYPE_MESSAGE || is_optional_scalar(f))
            return "(*" + x + ")";
        return x;
    }

    // Length of one value (not repeated) `v` of field f, key excluded.
    static std::string value_len(const FD* f, const std::string& v) {
        switch (f->type()) {
            case FD::TYPE_FLOAT:
                return "4";
            case FD::TYPE_STRING:
            case FD::TYPE_BYTES:
                return "wire::varint_len(" + v + ".size()) + " + v + ".size()";
            case FD::TYPE_MESSAGE:
                return "";  // handled by callers
            default:
                return "wire::varint_len(" + varint_of(f, v) + ")";
        }
    }

    void len_fn(std::string& c, const pb::Descriptor* d) {
        const std::string n = flat_name(d);
        c += "size_t len_" + n + "(const " + full(d) + "& m) {\n    size_t n = 0;\n";
        for (const FD* f : by_number(d)) {
            const std::string x = "m." + f->name();
            const size_t k = key_len(f, f->is_repeated() && is_numeric(f) ? 2 : wire_type_of(f));
            if (f->is_repeated()) {
                if (f->type() == FD::TYPE_MESSAGE) {
                    c += fmt::format(
                        "    for (const auto& e : {}) {{\n        const size_t s = len_{}(e);\n"
                        "        n += {} + wire::varint_len(s) + s;\n    }}\n",
                        x, flat_name(f->message_type()), k);
                } else if (f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
                    c += fmt::format(
                        "    for (const auto& e : {}) n += {} + wire::varint_len(e.size()) + "
                        "e.size();\n",
                        x, k);
                } else if (f->type() == FD::TYPE_FLOAT) {
                    c += fmt::format(
                        "    if (!{0}.empty()) {{\n        const size_t s = 4 * {0}.size();\n"
                        "        n += {1} + wire::varint_len(s) + s;\n    }}\n",
                        x, k);
                } else {
                    c += fmt::format(
                        "    if (!{0}.empty()) {{\n        size_t s = 0;\n"
                        "        for (const auto e : {0}) s += wire::varint_len({2});\n"
                        "        n += {1} + wire::varint_len(s) + s;\n    }}\n",
                        x, k, varint_of(f, "e"));
                }
                continue;
            }
            const std::string v = value_expr(f, x);
            if (f->type() == FD::TYPE_MESSAGE) {
                c += fmt::format(
                    "    if ({}) {{\n        const size_t s = len_{}({});\n"
                    "        n += {} + wire::varint_len(s) + s;\n    }}\n",
                    present(f, x), flat_name(f->message_type()), v, k);
            } else {
                c += fmt::format("    if ({}) n += {} + {};\n", present(f, x), k, value_len(f, v));
            }
        }
        c += "    return n;\n}\n\n";
    }

    void write_fn(std::string& c, const pb::Descriptor* d) {
        const std::string n = flat_name(d);
        c += "uint8_t* write_" + n + "(const " + full(d) + "& m, uint8_t* p) {\n";
        for (const FD* f : by_number(d)) {
            const std::string x = "m." + f->name();
            if (f->is_repeated()) {
                if (f->type() == FD::TYPE_MESSAGE) {
                    c += fmt::format(
                        "    for (const auto& e : {}) {{\n        {}\n"
                        "        p = wire::write_varint(p, len_{}(e));\n"
                        "        p = write_{}(e, p);\n    }}\n",
                        x, key_writes(f, 2), flat_name(f->message_type()),
                        flat_name(f->message_type()));
                } else if (f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
                    c += fmt::format(
                        "    for (const auto& e : {}) {{\n        {}\n"
                        "        p = wire::write_raw(p, e.data(), e.size());\n    }}\n",
                        x, key_writes(f, 2));
                } else if (f->type() == FD::TYPE_FLOAT) {
                    c += fmt::format(
                        "    if (!{0}.empty()) {{\n        {1}\n"
                        "        p = wire::write_varint(p, 4 * {0}.size());\n"
                        "        p = wire::write_floats(p, {0});\n    }}\n",
                        x, key_writes(f, 2));
                } else {
                    c += fmt::format(
                        "    if (!{0}.empty()) {{\n        {1}\n        size_t s = 0;\n"
                        "        for (const auto e : {0}) s += wire::varint_len({2});\n"
                        "        p = wire::write_varint(p, s);\n"
                        "        for (const auto e : {0}) p = wire::write_varint(p, {2});\n    "
                        "}}\n",
                        x, key_writes(f, 2), varint_of(f, "e"));
                }
                continue;
            }
            const std::string v = value_expr(f, x);
            std::string body;
            switch (f->type()) {
                case FD::TYPE_MESSAGE:
                    body = fmt::format(
                        "const auto& e = {};\n        p = wire::write_varint(p, len_{}(e));\n"
                        "        p = write_{}(e, p);",
                        v, flat_name(f->message_type()), flat_name(f->message_type()));
                    break;
                case FD::TYPE_FLOAT:
                    body = "p = wire::write_float(p, " + v + ");";
                    break;
                case FD::TYPE_STRING:
                case FD::TYPE_BYTES:
                    body = "p = wire::write_raw(p, " + v + ".data(), " + v + ".size());";
                    break;
                case FD::TYPE_BOOL:
                    body = "*p++ = 1;";
                    break;
                default:
                    body = "p = wire::write_varint(p, " + varint_of(f, v) + ");";
            }
            c += fmt::format("    if ({}) {{\n        {}\n        {}\n    }}\n", present(f, x),
                             key_writes(f, wire_type_of(f)), body);
        }
        c += "    return p;\n}\n\n";
    }

    void merge_fn(std::string& c, const pb::Descriptor* d) {
        const std::string n = flat_name(d);
        c += "bool merge_" + n + "(" + full(d) +
             "& m, const uint8_t*& p, const uint8_t* end, wire::Context& c, int depth) {\n";
        if (d->field_count() == 0)
            c += "    (void)m;\n";
        c += "    while (p < end) {\n        uint32_t tag, wt;\n";
        c += "        if (!wire::read_key(p, end, c, tag, wt)) return false;\n";
        c += "        switch (tag) {\n";
        for (const FD* f : by_number(d)) {
            const std::string where =
                "\"" + d->name() + "." +
                (is_oneof_member(f) ? f->real_containing_oneof()->name() : f->name()) + "\"";
            const std::string x = "m." + f->name();
            const int wt = wire_type_of(f);
            c += fmt::format("            case {}: {{\n", f->number());
            if (f->is_repeated() && is_numeric(f)) {
                // Packed or one unpacked value; both may be mixed.
                c += "                if (wt == 2) {\n";
                if (f->type() == FD::TYPE_FLOAT) {
                    c += "                    if (!wire::read_packed_floats(p, end, c, " + x +
                         ")) return c.at(" + where + ");\n";
                } else {
                    c += "                    if (!wire::read_packed_varints(p, end, c, " + x +
                         ", [](uint64_t v) { return " + value_of_varint(f) + "; })) return c.at(" +
                         where + ");\n";
                }
                c += fmt::format("                }} else if (wt == {}) {{\n", wt);
                if (f->type() == FD::TYPE_FLOAT) {
                    c += "                    float v;\n                    if "
                         "(!wire::read_float(p, "
                         "end, c, v)) return c.at(" +
                         where + ");\n                    " + x + ".push_back(v);\n";
                } else {
                    c += "                    uint64_t v;\n                    if "
                         "(!wire::read_varint_value(p, end, c, v)) return c.at(" +
                         where + ");\n                    " + x + ".push_back(" +
                         value_of_varint(f) + ");\n";
                }
                c += "                } else {\n                    return c.wrong_wire_type(wt, " +
                     std::string(wire_type_enum(wt)) + ", " + where + ");\n                }\n";
                c += "                break;\n            }\n";
                continue;
            }
            c +=
                fmt::format("                if (wt != {}) return c.wrong_wire_type(wt, {}, {});\n",
                            wt, wire_type_enum(wt), where);
            switch (f->type()) {
                case FD::TYPE_MESSAGE: {
                    const std::string sub = flat_name(f->message_type());
                    c += "                if (depth >= wire::kMaxDepth) return c.too_deep(" +
                         where + ");\n";
                    c += "                const uint8_t* sub_end;\n";
                    c +=
                        "                if (!wire::read_length(p, end, c, sub_end)) return c.at(" +
                        where + ");\n";
                    if (f->is_repeated()) {
                        c += "                wire::reserve_for(" + x +
                             ", static_cast<size_t>(sub_end - p), static_cast<size_t>(end - p));\n";
                        c += "                auto& e = " + x + ".emplace_back();\n";
                        c += "                if (!merge_" + sub +
                             "(e, p, sub_end, c, depth + 1)) return c.at(" + where + ");\n";
                    } else if (is_oneof_member(f)) {
                        // The held case merges; another case replaces it once it has decoded.
                        const auto* o = f->real_containing_oneof();
                        const int idx = oneof_index(f);
                        const std::string t = full(f->message_type());
                        c += fmt::format(
                            "                if (m.{0} && m.{0}->index() == {1}) {{\n"
                            "                    if (!merge_{2}(std::get<{1}>(*m.{0}), p, "
                            "sub_end, c, depth + 1)) return c.at({3});\n"
                            "                }} else {{\n"
                            "                    {4} fresh;\n"
                            "                    if (!merge_{2}(fresh, p, sub_end, c, depth + 1)) "
                            "return c.at({3});\n"
                            "                    m.{0}.emplace(std::in_place_index<{1}>, "
                            "std::move(fresh));\n"
                            "                }}\n",
                            o->name(), idx, sub, where, t);
                    } else {
                        c += "                if (!" + x + ") " + x + ".emplace();\n";
                        c += "                if (!merge_" + sub + "(*" + x +
                             ", p, sub_end, c, depth + 1)) return c.at(" + where + ");\n";
                    }
                    break;
                }
                case FD::TYPE_STRING:
                    if (f->is_repeated()) {
                        c += "                if (!wire::read_string(p, end, c, " + x +
                             ".emplace_back())) return c.at(" + where + ");\n";
                    } else if (is_optional_scalar(f)) {
                        c += "                if (!wire::read_string(p, end, c, " + x +
                             ".emplace())) return c.at(" + where + ");\n";
                    } else {
                        c += "                if (!wire::read_string(p, end, c, " + x +
                             ")) return c.at(" + where + ");\n";
                    }
                    break;
                case FD::TYPE_BYTES:
                    if (f->is_repeated()) {
                        c += "                if (!wire::read_bytes(p, end, c, " + x +
                             ".emplace_back())) return c.at(" + where + ");\n";
                    } else if (is_optional_scalar(f)) {
                        c += "                if (!wire::read_bytes(p, end, c, " + x +
                             ".emplace())) return c.at(" + where + ");\n";
                    } else {
                        c += "                if (!wire::read_bytes(p, end, c, " + x +
                             ")) return c.at(" + where + ");\n";
                    }
                    break;
                case FD::TYPE_FLOAT:
                    c += "                float v;\n                if (!wire::read_float(p, end, "
                         "c, v)) return c.at(" +
                         where + ");\n                " + x + " = v;\n";
                    break;
                default:
                    c += "                uint64_t v;\n                if "
                         "(!wire::read_varint_value(p, end, c, v)) return c.at(" +
                         where + ");\n                " + x + " = " + value_of_varint(f) + ";\n";
            }
            c += "                break;\n            }\n";
        }
        c += "            default:\n                if (!wire::skip_field(p, end, c, tag, wt, "
             "depth)) return false;\n";
        c += "        }\n    }\n    return true;\n}\n\n";
    }

    static std::string debug_value(const FD* f, const std::string& v) {
        switch (f->type()) {
            case FD::TYPE_MESSAGE:
                return "debug_" + flat_name(f->message_type()) + "(o, " + v + ");";
            case FD::TYPE_FLOAT:
                return "wire::debug_float(o, " + v + ");";
            case FD::TYPE_STRING:
                return "wire::debug_text(o, " + v + ");";
            case FD::TYPE_BYTES:
                return "wire::debug_bytes(o, " + v + ");";
            case FD::TYPE_BOOL:
                return "wire::debug_bool(o, " + v + ");";
            case FD::TYPE_ENUM:
                return "wire::debug_enum(o, " + v + ", ::" + std::string("NS::") +
                       cpp_path(f->enum_type()) + "::debug_name(" + v + "));";
            case FD::TYPE_INT32:
            case FD::TYPE_INT64:
                return "wire::debug_signed(o, " + v + ");";
            default:
                return "wire::debug_unsigned(o, " + v + ");";
        }
    }

    void debug_fn(std::string& c, const pb::Descriptor* d) {
        c += "void debug_" + flat_name(d) + "(std::string& o, const " + full(d) + "& m) {\n";
        if (d->field_count() == 0) {
            c += "    (void)m;\n    o += \"" + d->name() + "\";\n}\n\n";
            return;
        }
        std::string sep = " { ";
        std::set<const pb::OneofDescriptor*> done;
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            const std::string x = "m." + f->name();
            if (const auto* o = f->real_containing_oneof()) {
                if (!done.insert(o).second)
                    continue;
                c += "    o += \"" + (i == 0 ? d->name() + sep : sep) + o->name() + ": \";\n";
                c += fmt::format("    if (!m.{}) {{\n        o += \"None\";\n    }} else {{\n",
                                 o->name());
                c += fmt::format("        switch (m.{}->index()) {{\n", o->name());
                for (int k = 0; k < o->field_count(); ++k) {
                    const FD* member = o->field(k);
                    c += fmt::format(
                        "            case {0}:\n                o += \"Some({1}(\";\n"
                        "                debug_{2}(o, std::get<{0}>(*m.{3}));\n"
                        "                break;\n",
                        k, upper_camel(member->name()), flat_name(member->message_type()),
                        o->name());
                }
                c += "        }\n        o += \"))\";\n    }\n";
            } else {
                c += "    o += \"" + (i == 0 ? d->name() + sep : sep) + f->name() + ": \";\n";
                if (f->is_repeated()) {
                    c += "    o += '[';\n    for (size_t i = 0; i < " + x +
                         ".size(); ++i) {\n        if (i != 0) o += \", \";\n        " +
                         q(debug_value(f, x + "[i]")) + "\n    }\n    o += ']';\n";
                } else if (f->type() == FD::TYPE_MESSAGE || is_optional_scalar(f)) {
                    c += "    if (" + x + ") {\n        o += \"Some(\";\n        " +
                         q(debug_value(f, "*" + x)) +
                         "\n        o += ')';\n    } else {\n        o += \"None\";\n    }\n";
                } else {
                    c += "    " + q(debug_value(f, x)) + "\n";
                }
            }
            sep = ", ";
        }
        c += "    o += \" }\";\n}\n\n";
    }

    void enum_defs(std::string& c, const pb::EnumDescriptor* e) {
        c += "std::optional<int32_t> " + cpp_path(e) + "::from_str_name(std::string_view name) {\n";
        for (int i = 0; i < e->value_count(); ++i) {
            c += fmt::format("    if (name == \"{}\") return {};\n", e->value(i)->name(),
                             e->value(i)->number());
        }
        c += "    return std::nullopt;\n}\n\n";
        c += "const char* " + cpp_path(e) + "::debug_name(int32_t value) {\n    switch (value) {\n";
        std::set<int> seen;
        for (int i = 0; i < e->value_count(); ++i) {
            const auto* v = e->value(i);
            if (!seen.insert(v->number()).second)
                continue;  // aliases show the first name
            c += fmt::format("        case {}:\n            return \"{}\";\n", v->number(),
                             enum_constant(e, v));
        }
        c += "    }\n    return nullptr;\n}\n\n";
    }

    void member_defs(std::string& c, const pb::Descriptor* d) {
        const std::string t = cpp_path(d), n = flat_name(d);
        c += "void " + t + "::clear() {\n";
        std::set<const pb::OneofDescriptor*> done;
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            if (const auto* o = f->real_containing_oneof()) {
                if (done.insert(o).second)
                    c += "    " + o->name() + ".reset();\n";
            } else if (f->is_repeated() || f->type() == FD::TYPE_STRING ||
                       f->type() == FD::TYPE_BYTES) {
                c += "    " + f->name() + ".clear();\n";
            } else if (f->type() == FD::TYPE_MESSAGE || is_optional_scalar(f)) {
                c += "    " + f->name() + ".reset();\n";
            } else {
                c += "    " + f->name() + (f->type() == FD::TYPE_BOOL ? " = false;\n" : " = 0;\n");
            }
        }
        c += "}\n\n";
        c += "size_t " + t + "::encoded_len() const { return len_" + n + "(*this); }\n\n";
        c += "void " + t + "::encode(std::vector<uint8_t>& out) const {\n";
        c += "    const size_t n = len_" + n + "(*this);\n    const size_t old = out.size();\n";
        c += "    out.resize(old + n);\n    write_" + n + "(*this, out.data() + old);\n}\n\n";
        c += "std::vector<uint8_t> " + t + "::encode_to_vec() const {\n";
        c += "    std::vector<uint8_t> out(len_" + n + "(*this));\n";
        c += "    write_" + n + "(*this, out.data());\n    return out;\n}\n\n";
        c += "std::expected<" + t + ", DecodeError> " + t +
             "::decode(std::span<const uint8_t> bytes) {\n";
        c += "    std::expected<" + t + ", DecodeError> result(std::in_place);\n";
        c += "    wire::Context c(bytes.data() + bytes.size());\n";
        c += "    const uint8_t* p = bytes.data();\n";
        c += "    if (!merge_" + n +
             "(*result, p, c.input_end, c, 0)) return std::unexpected(c.error());\n";
        c += "    return result;\n}\n\n";
        c += "std::string " + t + "::debug_string() const {\n    std::string o;\n    debug_" + n +
             "(o, *this);\n    return o;\n}\n\n";
    }
};

class KovaliGenerator : public pb::compiler::CodeGenerator {
  public:
    bool Generate(const pb::FileDescriptor* file, const std::string& parameter,
                  pb::compiler::GeneratorContext* context, std::string* error) const override {
        std::string ns = "protocol";
        std::vector<std::pair<std::string, std::string>> options;
        pb::compiler::ParseGeneratorParameter(parameter, &options);
        for (const auto& [key, value] : options) {
            if (key == "namespace") {
                ns = value;
            } else {
                *error = "unknown option " + key;
                return false;
            }
        }
        if (file->syntax() != pb::FileDescriptor::SYNTAX_PROTO3) {
            *error = "only proto3 files are supported";
            return false;
        }
        Generator g(file, ns);
        if (auto generated = g.run(); !generated) {
            *error = generated.error();
            return false;
        }
        write(context, "kovali/protocol/" + g.base_name() + ".hpp", g.hpp);
        write(context, g.base_name() + ".cpp", g.cpp);
        return true;
    }

    uint64_t GetSupportedFeatures() const override { return FEATURE_PROTO3_OPTIONAL; }

  private:
    static void write(pb::compiler::GeneratorContext* context, const std::string& name,
                      const std::string& text) {
        std::unique_ptr<pb::io::ZeroCopyOutputStream> out(context->Open(name));
        pb::io::Printer printer(out.get(), '$');
        printer.PrintRaw(text);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    KovaliGenerator generator;
    return pb::compiler::PluginMain(argc, argv, &generator);
}
