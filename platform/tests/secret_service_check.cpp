// The Secret Service back-end of the credential store against a real gnome-keyring; run by
// secret_service.sh inside a private D-Bus session.
#include <gtest/gtest.h>

#include "kovali/platform/credential_store.hpp"

namespace kovali::platform {
namespace {

TEST(SecretService, StoresReadsOverwritesAndDeletes) {
    auto store = system_credential_store();
    const std::string user(64, 'd');
    ASSERT_TRUE(store->remove("kovali-account", user));
    EXPECT_EQ(*store->read("kovali-account", user), std::nullopt);

    auto written = store->write("kovali-account", user, "first-secret");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*store->read("kovali-account", user), "first-secret");
    ASSERT_TRUE(store->write("kovali-account", user, "second-secret"));
    EXPECT_EQ(*store->read("kovali-account", user), "second-secret");
    // Entries are told apart by service and user.
    EXPECT_EQ(*store->read("kovali-account", std::string(64, 'e')), std::nullopt);
    EXPECT_EQ(*store->read("another-service", user), std::nullopt);

    ASSERT_TRUE(store->remove("kovali-account", user));
    EXPECT_EQ(*store->read("kovali-account", user), std::nullopt);
    EXPECT_TRUE(store->remove("kovali-account", user));
}

}  // namespace
}  // namespace kovali::platform
