/*
 * Runs small systems by hand against a World to pin down how long a message stays readable and
 * what each reader gets of it. Writers append to the Messages resource, update() ages what it
 * holds, and a reader system keeps its own position between runs. A message survives one update()
 * and is gone after the second, so the order of run and update calls matters.
 */
#include <engine/ecs/ecs.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

TEST(Messages, LiveTwoUpdatesAndEachReaderSeesEachOnce) {
    World world;
    world.insert_resource(Messages<int>{});
    std::vector<int> first;
    std::vector<int> second;
    auto reader_a = make_system([&](MessageReader<int> r) {
        for (int m : r.read()) {
            first.push_back(m);
        }
    });
    auto reader_b = make_system([&](MessageReader<int> r) {
        for (int m : r.read()) {
            second.push_back(m);
        }
    });
    auto writer = make_system([](MessageWriter<int> w) {
        w.write(1);
        w.write(2);
    });
    auto& messages = world.resource_mut<Messages<int>>();
    writer->run(world);
    reader_a->run(world);
    reader_a->run(world);  // nothing new
    messages.update();
    reader_a->run(world);
    reader_b->run(world);  // still readable one update later
    // Second update since 1 and 2 were written, so both are dropped and size() is 0 before 3 goes
    // in.
    messages.update();
    EXPECT_EQ(messages.size(), 0u);
    messages.write(3);
    reader_a->run(world);
    reader_b->run(world);
    EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(second, (std::vector<int>{1, 2, 3}));
}

TEST(Messages, ReaderThatFellBehindSkipsDroppedMessages) {
    World world;
    world.insert_resource(Messages<int>{});
    auto& messages = world.resource_mut<Messages<int>>();
    messages.write(1);
    messages.update();
    messages.update();
    messages.write(2);
    std::vector<int> seen;
    auto reader = make_system([&](MessageReader<int> r) {
        // Message 1 went through two updates, so len() counts only the 2, even on this reader's
        // first run.
        EXPECT_EQ(r.len(), 1u);
        for (int m : r.read()) {
            seen.push_back(m);
        }
    });
    reader->run(world);
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(Messages, UnregisteredTypeKeepsTheSystemFromRunning) {
    World world;
    bool ran = false;
    // No Messages<double> was inserted, so run() skips the body and reports the type on stderr.
    auto reader = make_system([&](MessageReader<double>) { ran = true; });
    testing::internal::CaptureStderr();
    reader->run(world);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ran);
    EXPECT_NE(err.find("message type double is not registered"), std::string::npos);
}

}  // namespace
