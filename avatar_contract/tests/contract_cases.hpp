#pragma once
// A table of single changes to the minimal avatar and the message each must produce; an empty
// message means the changed file is still accepted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "avatar_builder.hpp"
#include "kovali/avatar_contract/contract.hpp"
#include "message_of.hpp"

namespace kovali::avatar_contract {

using avatar_testing::AvatarBuilder;
using avatar_testing::Bytes;
using avatar_testing::Json;

struct ContractCase {
    std::string name;
    std::function<Bytes()> file;
    std::string message;
};

// A change to the builder (its document before the buffer is added, or its BIN data).
inline ContractCase edit(std::string name, std::function<void(AvatarBuilder&)> change,
                         std::string message) {
    return {std::move(name),
            [change] {
                auto avatar = avatar_testing::minimal_avatar();
                change(avatar);
                return avatar.glb();
            },
            std::move(message)};
}

// A change to the document as written, "buffers" included.
inline ContractCase edit_json(std::string name, std::function<void(Json&)> change,
                              std::string message) {
    return {std::move(name),
            [change] {
                const auto avatar = avatar_testing::minimal_avatar();
                Json document = avatar.gltf();
                change(document);
                return avatar_testing::glb_of(document, avatar.bin);
            },
            std::move(message)};
}

// A change to the bytes of the finished file.
inline ContractCase edit_bytes(std::string name, std::function<void(Bytes&)> change,
                               std::string message) {
    return {std::move(name),
            [change] {
                Bytes file = avatar_testing::minimal_avatar().glb();
                change(file);
                return file;
            },
            std::move(message)};
}

inline void PrintTo(const ContractCase& c, std::ostream* out) {
    *out << c.name;
}

class ContractTable : public testing::TestWithParam<ContractCase> {};

inline std::string case_name(const testing::TestParamInfo<ContractCase>& info) {
    return info.param.name;
}

inline void expect_verdict(const ContractCase& c) {
    const auto result = validate(c.file());
    if (c.message.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        ASSERT_FALSE(result) << "accepted";
        EXPECT_EQ(result.error(), c.message);
    }
}

// Writes a little-endian word into the file.
inline void put_u32(Bytes& file, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace kovali::avatar_contract
