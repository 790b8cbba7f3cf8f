#include "wire.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace protocol {

std::string DecodeError::text() const {
    std::string out = "failed to decode Protobuf message: ";
    for (const auto& entry : path) {
        out += entry;
        out += ": ";
    }
    out += reason;
    return out;
}

namespace wire {

namespace {

std::string_view wire_type_name(uint64_t wt) {
    switch (wt) {
        case 0:
            return "Varint";
        case 1:
            return "SixtyFourBit";
        case 2:
            return "LengthDelimited";
        case 3:
            return "StartGroup";
        case 4:
            return "EndGroup";
        default:
            return "ThirtyTwoBit";
    }
}

std::string reason_text(const Context& c) {
    switch (c.reason) {
        case Reason::InvalidKey:
            return "invalid key value: " + std::to_string(c.value);
        case Reason::InvalidWireTypeValue:
            return "invalid wire type value: " + std::to_string(c.value);
        case Reason::InvalidTag:
            return "invalid tag value: 0";
        case Reason::WrongWireType:
            return "invalid wire type: " + std::string(wire_type_name(c.value)) + " (expected " +
                   std::string(wire_type_name(c.expected)) + ")";
        case Reason::InvalidVarint:
            return "invalid varint";
        case Reason::BufferUnderflow:
            return "buffer underflow";
        case Reason::DelimitedLengthExceeded:
            return "delimited length exceeded";
        case Reason::InvalidUtf8:
            return "invalid string value: data is not UTF-8 encoded";
        case Reason::UnexpectedEndGroup:
            return "unexpected end group tag";
        case Reason::RecursionLimit:
            return "recursion limit reached";
    }
    return {};
}

}  // namespace

DecodeError Context::error() const {
    DecodeError e;
    e.reason = reason_text(*this);
    e.path.assign(path.begin(), path.end());
    return e;
}

bool read_varint_slow(const uint8_t*& p, const uint8_t* limit, uint64_t& v) {
    uint64_t result = 0;
    const uint8_t* q = p;
    for (int i = 0; i < 10; ++i) {
        if (q == limit)
            return false;
        const uint8_t byte = *q++;
        // The tenth byte holds only bit 63.
        if (i == 9 && byte > 1)
            return false;
        result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
        if (byte < 0x80) {
            v = result;
            p = q;
            return true;
        }
    }
    return false;
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool utf8_valid_slow(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

bool skip_field(const uint8_t*& p, const uint8_t* end, Context& c, uint32_t tag, uint32_t wt,
                int depth) {
    switch (static_cast<WireType>(wt)) {
        case WireType::Varint: {
            uint64_t ignored;
            return read_varint_value(p, end, c, ignored);
        }
        case WireType::SixtyFourBit:
            if (!have(p, end, c, 8))
                return false;
            p += 8;
            return true;
        case WireType::ThirtyTwoBit:
            if (!have(p, end, c, 4))
                return false;
            p += 4;
            return true;
        case WireType::LengthDelimited: {
            const uint8_t* value_end;
            if (!read_length(p, end, c, value_end))
                return false;
            p = value_end;
            return true;
        }
        case WireType::StartGroup: {
            // A group is one nesting level deeper than the message that holds it.
            const int level = depth + 1;
            if (level > kMaxDepth)
                return c.fail(Reason::RecursionLimit);
            for (;;) {
                uint32_t inner_tag, inner_wt;
                if (!read_key(p, end, c, inner_tag, inner_wt))
                    return false;
                if (inner_wt == static_cast<uint32_t>(WireType::EndGroup)) {
                    if (inner_tag != tag)
                        return c.fail(Reason::UnexpectedEndGroup);
                    return true;
                }
                if (!skip_field(p, end, c, inner_tag, inner_wt, level))
                    return false;
            }
        }
        case WireType::EndGroup:
            return c.fail(Reason::UnexpectedEndGroup);
    }
    return c.fail(Reason::InvalidWireTypeValue);
}

void debug_text(std::string& out, const std::string& value) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    out += "\\u{";
                    if (b >= 0x10)
                        out += hex[b >> 4];
                    out += hex[b & 0xF];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void debug_bytes(std::string& out, const std::vector<uint8_t>& value) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
        if (i != 0)
            out += ", ";
        debug_unsigned(out, value[i]);
    }
    out += ']';
}

void debug_float(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

void debug_unsigned(std::string& out, uint64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void debug_signed(std::string& out, int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void debug_enum(std::string& out, int32_t value, const char* name) {
    if (name != nullptr) {
        out += name;
    } else {
        debug_signed(out, value);
    }
}

}  // namespace wire
}  // namespace protocol
