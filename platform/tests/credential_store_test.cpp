/*
 * Runs the in-memory store through a write, overwrite, read and delete cycle, and the system store
 * without a session bus, where each call must fail. A read result has two layers: the outer one
 * tells success from failure, the inner optional is empty when no entry exists.
 */
#include "kovali/platform/credential_store.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kovali::platform {
namespace {

TEST(MemoryCredentialStore, StoresReplacesAndDeletes) {
    auto store = memory_credential_store();
    EXPECT_EQ(*store->read("svc", "u"), std::nullopt);
    // Removing an entry that was never written counts as success, so callers need no prior read.
    EXPECT_TRUE(store->remove("svc", "u"));
    ASSERT_TRUE(store->write("svc", "u", "one"));
    ASSERT_TRUE(store->write("svc", "u", "two"));
    EXPECT_EQ(*store->read("svc", "u"), "two");
    EXPECT_EQ(*store->read("svc", "other"), std::nullopt);
    EXPECT_EQ(*store->read("other", "u"), std::nullopt);
    ASSERT_TRUE(store->remove("svc", "u"));
    EXPECT_EQ(*store->read("svc", "u"), std::nullopt);
}

TEST(SystemCredentialStore, WithoutASecretServiceEveryCallFails) {
    // No session bus: the store is unavailable, which callers report, never a crash or a hang.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    auto store = system_credential_store();
    auto read = store->read("kovali-account", "probe");
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().empty());
    EXPECT_FALSE(store->write("kovali-account", "probe", "secret"));
    EXPECT_FALSE(store->remove("kovali-account", "probe"));
}

}  // namespace
}  // namespace kovali::platform
