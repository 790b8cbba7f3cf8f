#pragma once

// One test PKI per test program, with the CA written to a file as the `--ca` option would name.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "devserver/test_pki.hpp"
#include "kovali/testing/removed_at_exit.hpp"

namespace net_test {

inline const devserver::TestPki& pki() {
    static const devserver::TestPki made = [] {
        auto result = devserver::make_test_pki();
        if (!result) {
            throw std::runtime_error(result.error());
        }
        return *result;
    }();
    return made;
}

inline std::filesystem::path ca_file() {
    static const RemovedAtExit file("kovali-test-ca-", ".pem");
    static const bool written = static_cast<bool>(std::ofstream(file.path()) << pki().ca_pem);
    (void)written;
    return file.path();
}

}  // namespace net_test
