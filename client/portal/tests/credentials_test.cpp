/*
 * Checks which refresh token is chosen, how origins map to store entries and lock files, and that
 * the refresh lock excludes a second process. The file tests redirect the application-data folder
 * to a scratch folder. The lock test forks a child and uses a pipe and a shared log to prove the
 * order in which the two processes held the lock.
 */
#include "kovali/portal/credentials.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "kovali/portal/origin_folders.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace portal_client {
namespace {

const std::optional<std::string> kNone;
const std::optional<std::string> kSession = "session";
const std::optional<std::string> kStored = "stored";

TEST(RefreshCredential, MemoryOnlyUsesTheSessionCopyElseTheStoredToken) {
    EXPECT_EQ(refresh_credential(true, kSession, kStored), kSession);
    // A stored token must not leak into memory-only mode, even when the session has none.
    EXPECT_EQ(refresh_credential(true, kNone, kStored), kNone);
    EXPECT_EQ(refresh_credential(false, kSession, kStored), kStored);
    EXPECT_EQ(refresh_credential(false, kSession, kNone), kSession);
    EXPECT_EQ(refresh_credential(false, kNone, kNone), kNone);
}

class OriginFiles : public testing::Test {
  protected:
    void SetUp() override { setenv("LOCALAPPDATA", scratch.path().c_str(), 1); }
    void TearDown() override { unsetenv("LOCALAPPDATA"); }
    ScratchFolder scratch;
};

TEST_F(OriginFiles, AnExplicitPortGivesAnotherEntryAndLockFile) {
    // Literal digests pin the hash of the exact origin text. If that input changed, tokens and
    // locks made under the old names would no longer be found.
    EXPECT_EQ(credential_reference("https://kovali.city"),
              "5acdd1635b0831716b969ad27620ce7189ac53d30783c54d32e9afc14f4257a1");
    EXPECT_EQ(credential_reference("https://kovali.city:8443"),
              "84f165e7b2a1f098ad79fcaf54373cb5445d5cf8ee502e5984e29269312a9dc8");
    EXPECT_EQ(*refresh_lock_path("https://kovali.city"),
              scratch.path() / "kovali" /
                  "refresh-5acdd1635b0831716b969ad27620ce7189ac53d30783c54d32e9afc14f4257a1.lock");
    // The port makes this a different origin, so the digest appears twice: in the folder and in
    // the file name.
    EXPECT_EQ(*refresh_lock_path("https://kovali.city:8443"),
              scratch.path() / "kovali" / "origins" /
                  "84f165e7b2a1f098ad79fcaf54373cb5445d5cf8ee502e5984e29269312a9dc8" /
                  "refresh-84f165e7b2a1f098ad79fcaf54373cb5445d5cf8ee502e5984e29269312a9dc8.lock");
}

TEST_F(OriginFiles, StoreEntriesLoadSaveAndDelete) {
    auto store = kovali::platform::memory_credential_store();
    const std::string token(64, 'c');
    // A missing entry is a successful read of nothing, not an error; the outer dereference relies
    // on that.
    EXPECT_EQ(*load_key(*store, "https://kovali.city"), std::nullopt);
    EXPECT_TRUE(save_key(*store, "https://kovali.city", std::nullopt));  // nothing stored
    ASSERT_TRUE(save_key(*store, "https://kovali.city", token));
    // Reads the store directly to pin the service and user names, which a round trip through
    // load_key alone would not show.
    EXPECT_EQ(*store->read("kovali-account", credential_reference("https://kovali.city")), token);
    // The token saved for the default port must not turn up under another port.
    EXPECT_EQ(*load_key(*store, "https://kovali.city:8443"), std::nullopt);
    EXPECT_TRUE(save_key(*store, "https://kovali.city", std::nullopt));
    EXPECT_EQ(*load_key(*store, "https://kovali.city"), std::nullopt);
}

TEST_F(OriginFiles, LockWithoutAFolderIsRefused) {
    // The relative path has no folder part, so the call fails before it touches the disk.
    auto lock = acquire_refresh_lock("refresh.lock");
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().text, "Invalid credential lock directory");
}

// Whether /proc/locks shows a process waiting for a whole-file lock.
bool waiting_for_lock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    // The spaces keep process 12 from matching a line about process 123.
    const std::string id = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line)) {
        // In /proc/locks, "->" marks a request blocked behind a held lock, so a process that
        // already holds its lock does not count.
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(id) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(OriginFiles, TwoProcessesTakeTurnsOnTheRefreshLock) {
    const auto path = *refresh_lock_path("https://kovali.city");
    const auto log = scratch.path() / "turns.log";
    // The pipe carries the parent's signal that it holds the lock.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The child is forked before the lock is taken: an inherited lock file would share the lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With its own write end closed, the child's read returns 0 if the parent goes away
        // without sending, instead of blocking forever.
        close(go[1]);
        char byte = 0;
        // Blocks until the parent has the lock, so the child cannot take it first.
        const bool told = read(go[0], &byte, 1) == 1;
        auto mine = acquire_refresh_lock(path);
        std::ofstream(log, std::ios::app) << (told && mine ? "second\n" : "failed\n");
        // _exit skips the destructors and exit handlers inherited from the parent, so the child
        // does not run the test's cleanup a second time. Ending the process also releases its
        // lock.
        _exit(told && mine ? 0 : 1);
    }
    close(go[0]);
    {
        auto held = acquire_refresh_lock(path);
        ASSERT_TRUE(held) << held.error().text;
        // Sent only after the lock is held; sent earlier, it would let the child win the race.
        ASSERT_EQ(write(go[1], "g", 1), 1);
        // The second process is seen waiting at the lock before the first one lets go.
        bool seen_waiting = false;
        // Gives the child 30000 tries with a pause of 1 ms between them, so at least about 30
        // seconds, and stops as soon as it is seen waiting.
        for (int i = 0; i < 30000 && !seen_waiting; ++i) {
            seen_waiting = waiting_for_lock(child);
            if (!seen_waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(seen_waiting);
        // Written while `held` is still in scope. The lock is released at the closing brace, and
        // only then can the child append its line.
        std::ofstream(log, std::ios::app) << "first\n";
    }
    close(go[1]);
    int status = 0;
    // Waiting for the child first ensures its line is in the log before the log is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ostringstream turns;
    turns << std::ifstream(log).rdbuf();
    // Both sides append, so the order of lines is the order in which the lock was held.
    EXPECT_EQ(turns.str(), "first\nsecond\n");
}

}  // namespace
}  // namespace portal_client
