// Heap use of the codec: one allocation per encoded message, none for decoded values that fit
// in place. Its own program, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "kovali/protocol/velthorium.hpp"
#include "wire_bytes.hpp"

namespace {
// Measures how often the codec goes to the heap by counting calls of the replaced operator new
// while a lambda runs. The counter is per thread, so work on other threads cannot disturb a
// measurement, and the deletes leave it alone, so it counts requests, not live blocks.
thread_local size_t allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    // malloc may answer a request for zero bytes with null, which would look like exhaustion here,
    // so at least one byte is requested.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace protocol {
namespace {

template <class F>
size_t allocations_of(F&& f) {
    const size_t before = allocations;
    f();
    return allocations - before;
}

TEST(Allocations, EncodingAllocatesItsBufferOnce) {
    const ClientMessage input{ClientInput{
        .move_x = 1, .jump = true, .aim_yaw = 0.5f, .client_time_ms = 123456, .weapon = 3}};
    EXPECT_EQ(allocations_of([&] { (void)input.encode_to_vec(); }), 1u);
    // The payload and request id are built here, outside the lambda, so their own heap use is not
    // counted.
    const ClientMessage command{ClientCommand{.type = client_command::CommandType::Say,
                                              .payload = "hello there, everyone in the plaza",
                                              .request_id = "say-1766100000000-1"}};
    EXPECT_EQ(allocations_of([&] { (void)command.encode_to_vec(); }), 1u);
    EXPECT_EQ(allocations_of([] { (void)ClientMessage{}.encode_to_vec(); }), 0u);
}

TEST(Allocations, DecodingCopiesOnlyWhatDoesNotFitInPlace) {
    using namespace protocol::test;
    const Bytes frame = ld(2, cat({vf(1, 7), ld(7, text("Ana")), ff(5, 0.5f)}));
    size_t count = 0;
    {
        // Declared outside the lambda and read after the count is stored, so neither destroying
        // the message nor the assertions add to the number.
        std::expected<ServerMessage, DecodeError> decoded;
        count = allocations_of([&] { decoded = ServerMessage::decode(frame); });
        ASSERT_TRUE(decoded.has_value());
    }
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace protocol
