#pragma once
// Primitive readers and writers of the Protocol Buffers wire format, shared by the generated
// codec. Every reader checks its bounds twice: against the end of the whole input (running out
// there is "buffer underflow" or "invalid varint") and against the end of the message being read
// (running past it while still inside the input is "delimited length exceeded").

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kovali/protocol/decode_error.hpp"

namespace protocol::wire {

static_assert(std::endian::native == std::endian::little, "floats are copied as little-endian");

inline constexpr int kMaxDepth = 100;

enum class WireType : uint32_t {
    Varint = 0,
    SixtyFourBit = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    ThirtyTwoBit = 5,
};

enum class Reason : uint8_t {
    InvalidKey,
    InvalidWireTypeValue,
    InvalidTag,
    WrongWireType,
    InvalidVarint,
    BufferUnderflow,
    DelimitedLengthExceeded,
    InvalidUtf8,
    UnexpectedEndGroup,
    RecursionLimit,
};

// State of one decode: the end of the whole input and, once something failed, why and where.
// Field entries are static "Message.field" texts, pushed while the failure unwinds.
struct Context {
    explicit Context(const uint8_t* end) : input_end(end) {}

    const uint8_t* input_end;
    Reason reason = Reason::InvalidVarint;
    uint64_t value = 0;     // the key, the wire type value or the wire type found
    uint32_t expected = 0;  // the wire type a declared field needs
    std::vector<const char*> path;

    bool fail(Reason r) {
        reason = r;
        return false;
    }
    bool at(const char* entry) {
        path.push_back(entry);
        return false;
    }
    bool wrong_wire_type(uint32_t found, WireType wanted, const char* entry) {
        reason = Reason::WrongWireType;
        value = found;
        expected = static_cast<uint32_t>(wanted);
        return at(entry);
    }
    bool too_deep(const char* entry) {
        reason = Reason::RecursionLimit;
        return at(entry);
    }

    DecodeError error() const;
};

bool read_varint_slow(const uint8_t*& p, const uint8_t* limit, uint64_t& v);
bool utf8_valid_slow(const uint8_t* p, size_t n);
bool skip_field(const uint8_t*& p, const uint8_t* end, Context& c, uint32_t tag, uint32_t wt,
                int depth);

// Reads a varint bounded by `limit`; false when it is cut off, longer than ten bytes or wider
// than 64 bits.
[[gnu::always_inline]] inline bool read_varint(const uint8_t*& p, const uint8_t* limit,
                                               uint64_t& v) {
    if (p < limit && *p < 0x80) {
        v = *p++;
        return true;
    }
    return read_varint_slow(p, limit, v);
}

// A varint value of a field inside the message ending at `end`.
[[gnu::always_inline]] inline bool read_varint_value(const uint8_t*& p, const uint8_t* end,
                                                     Context& c, uint64_t& v) {
    if (!read_varint(p, c.input_end, v))
        return c.fail(Reason::InvalidVarint);
    if (p > end)
        return c.fail(Reason::DelimitedLengthExceeded);
    return true;
}

// The key of the next field of the message ending at `end`, split into tag and wire type.
[[gnu::always_inline]] inline bool read_key(const uint8_t*& p, const uint8_t* end, Context& c,
                                            uint32_t& tag, uint32_t& wt) {
    uint64_t key;
    if (!read_varint_value(p, end, c, key))
        return false;
    if (key > 0xFFFFFFFFu) {
        c.value = key;
        return c.fail(Reason::InvalidKey);
    }
    wt = static_cast<uint32_t>(key & 7);
    if (wt > 5) {
        c.value = wt;
        return c.fail(Reason::InvalidWireTypeValue);
    }
    tag = static_cast<uint32_t>(key >> 3);
    if (tag == 0)
        return c.fail(Reason::InvalidTag);
    return true;
}

// Checks that `n` more bytes exist: in the input, then in the message ending at `end`.
[[gnu::always_inline]] inline bool have(const uint8_t* p, const uint8_t* end, Context& c,
                                        size_t n) {
    if (static_cast<size_t>(c.input_end - p) < n)
        return c.fail(Reason::BufferUnderflow);
    if (static_cast<size_t>(end - p) < n)
        return c.fail(Reason::DelimitedLengthExceeded);
    return true;
}

[[gnu::always_inline]] inline bool read_float(const uint8_t*& p, const uint8_t* end, Context& c,
                                              float& f) {
    if (!have(p, end, c, 4))
        return false;
    std::memcpy(&f, p, 4);
    p += 4;
    return true;
}

// The length prefix of a length-delimited value; `value_end` is where the value ends.
[[gnu::always_inline]] inline bool read_length(const uint8_t*& p, const uint8_t* end, Context& c,
                                               const uint8_t*& value_end) {
    uint64_t len;
    if (!read_varint_value(p, end, c, len))
        return false;
    if (!have(p, end, c, len))
        return false;
    value_end = p + len;
    return true;
}

inline bool utf8_valid(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p + i, 8);
        if (chunk & 0x8080808080808080ull)
            return utf8_valid_slow(p + i, n - i);
    }
    for (; i < n; ++i) {
        if (p[i] & 0x80)
            return utf8_valid_slow(p + i, n - i);
    }
    return true;
}

[[gnu::always_inline]] inline bool read_string(const uint8_t*& p, const uint8_t* end, Context& c,
                                               std::string& out) {
    const uint8_t* value_end;
    if (!read_length(p, end, c, value_end))
        return false;
    const size_t n = static_cast<size_t>(value_end - p);
    if (!utf8_valid(p, n))
        return c.fail(Reason::InvalidUtf8);
    out.assign(reinterpret_cast<const char*>(p), n);
    p = value_end;
    return true;
}

inline bool read_bytes(const uint8_t*& p, const uint8_t* end, Context& c,
                       std::vector<uint8_t>& out) {
    const uint8_t* value_end;
    if (!read_length(p, end, c, value_end))
        return false;
    out.assign(p, value_end);
    p = value_end;
    return true;
}

// A packed run of four-byte floats, appended to `out`.
inline bool read_packed_floats(const uint8_t*& p, const uint8_t* end, Context& c,
                               std::vector<float>& out) {
    const uint8_t* run_end;
    if (!read_length(p, end, c, run_end))
        return false;
    const size_t n = static_cast<size_t>(run_end - p);
    const size_t count = n / 4;
    const size_t old = out.size();
    if (count != 0) {
        out.resize(old + count);
        std::memcpy(out.data() + old, p, count * 4);
        p += count * 4;
    }
    // A last value cut short by the run's end fails as a single float read there would.
    if (p != run_end)
        return have(p, run_end, c, 4);
    return true;
}

// A packed run of varints, each converted by `convert` and appended to `out`.
template <class T, class Convert>
inline bool read_packed_varints(const uint8_t*& p, const uint8_t* end, Context& c,
                                std::vector<T>& out, Convert convert) {
    const uint8_t* run_end;
    if (!read_length(p, end, c, run_end))
        return false;
    size_t count = 0;
    for (const uint8_t* q = p; q < run_end; ++q)
        count += (*q < 0x80);
    out.reserve(out.size() + count);
    while (p < run_end) {
        uint64_t v;
        if (!read_varint_value(p, run_end, c, v))
            return false;
        out.push_back(convert(v));
    }
    return true;
}

// Called before a repeated message element of `element_len` bytes is appended while the list is
// full: reserves room for as many such elements as the `remaining` bytes of the enclosing message
// could hold, so a long list grows once, yet never reserves more than a few times the bytes that
// remain (a frame cannot make the decoder reserve much more memory than it is long).
template <class T>
inline void reserve_for(std::vector<T>& list, size_t element_len, size_t remaining) {
    if (list.size() != list.capacity())
        return;
    const size_t estimate = remaining / (element_len + 2) + 1;
    const size_t bound = remaining * 4 / sizeof(T) + 1;
    list.reserve(list.size() + std::max(std::min(estimate, bound), list.size()));
}

inline size_t varint_len(uint64_t v) {
    return (static_cast<size_t>(std::bit_width(v | 1)) + 6) / 7;
}

inline uint8_t* write_varint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v) | 0x80;
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

inline uint8_t* write_float(uint8_t* p, float f) {
    std::memcpy(p, &f, 4);
    return p + 4;
}

inline uint8_t* write_floats(uint8_t* p, const std::vector<float>& values) {
    std::memcpy(p, values.data(), values.size() * 4);
    return p + values.size() * 4;
}

inline uint8_t* write_raw(uint8_t* p, const void* data, size_t n) {
    p = write_varint(p, n);
    if (n != 0)
        std::memcpy(p, data, n);
    return p + n;
}

// Diagnostic text form of single values.
void debug_text(std::string& out, const std::string& value);
void debug_bytes(std::string& out, const std::vector<uint8_t>& value);
void debug_float(std::string& out, float value);
void debug_unsigned(std::string& out, uint64_t value);
void debug_signed(std::string& out, int64_t value);
inline void debug_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}
// An enumeration value: its name, or the bare number when `name` is null.
void debug_enum(std::string& out, int32_t value, const char* name);

}  // namespace protocol::wire
