#pragma once

#include <string>

namespace net {

// What went wrong with a request or a socket. The kind lets callers tell an overflow or a
// time-out from any other failure without looking into the text.
enum class ErrorKind {
    overflow,  // a body would exceed its byte budget
    timeout,   // the request's total deadline passed
    closed,    // the peer closed the connection
    tls,       // the TLS handshake or the peer's certificate failed
    invalid,   // a bad URL, header value or certificate file
    transfer,  // any other I/O or protocol failure
};

struct Error {
    ErrorKind kind;
    std::string text;
};

// The text of every byte-budget overflow.
inline constexpr const char* kBudgetExceeded = "Response exceeds size budget";

inline Error overflow_error() {
    return Error{ErrorKind::overflow, kBudgetExceeded};
}

}  // namespace net
