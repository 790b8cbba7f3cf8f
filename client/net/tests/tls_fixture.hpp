#pragma once

// One test PKI per test program, with the CA written to a file as the `--ca` option would name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "devserver/test_pki.hpp"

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
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() /
                 ("kovali-test-ca-" + std::to_string(::getpid()) + ".pem");
        std::ofstream(p) << pki().ca_pem;
        return p;
    }();
    return path;
}

}  // namespace net_test
