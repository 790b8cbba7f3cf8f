#pragma once

#include <string_view>

namespace tls {

// The root certificates compiled into the client, as one PEM text.
std::string_view builtin_roots_pem();

}  // namespace tls
