// Custom avatars against the devserver: a sound cached copy is used without a request, a bad
// one is fetched again, the download limit, pruning that spares the session's avatars, and
// the 40 ids of a connection.
#include <gtest/gtest.h>

#include <boost/asio/this_coro.hpp>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>

#include <fmt/core.h>

#include "avatar_builder.hpp"
#include "avatar_cache.hpp"
#include "avatar_queue.hpp"
#include "devserver/server.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "run_async.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using kovali::network::AvatarQueue;
using kovali::network::AvatarResult;
using kovali::network::validated_avatar;
using Bytes = std::vector<std::uint8_t>;

// An avatar's id is the hash of its file's bytes, so a test can work out the name under which a
// file must be served and cached.
std::string id_of(const Bytes& bytes) {
    return portal_client::hash_bytes(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Creates the parent folders first, as the cache folder need not exist when a test plants a file
// in it. The stream is a temporary, so the file is closed when its statement ends, and a fetch, a
// read or a change of its time that follows sees the finished file.
void write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives empty bytes, not an error, so callers compare with content
// that is not empty or check for emptiness themselves.
Bytes read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own devserver, scratch folder and sound avatar. A test decides where the
// avatar is found by writing it to `folder`, the cache for this server's origin, to `served`, or
// to neither.
class AvatarCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(served);
        ::setenv("LOCALAPPDATA", base.c_str(), 1);
        // Content and avatars come from the same folder, so a file written to `served` as
        // "<id>.vrm" is what a download of that id gets.
        devserver::Options options;
        options.content = served;
        options.avatars = served;
        server = std::move(*devserver::Server::start(std::move(options)));
        // This comes last because it needs the origin of the running server and the environment
        // variable set above, which leads the lookup into the scratch folder.
        folder = *portal_client::cache_root_for_origin(server->origin());
    }
    // The environment belongs to the whole process, so the variable would otherwise still name
    // this test's folder when the next test runs.
    void TearDown() override { ::unsetenv("LOCALAPPDATA"); }

    // Blocks until the coroutine has finished and gives the path of the cached file or the error
    // text.
    std::expected<fs::path, std::string> fetch(const std::string& id) {
        return net_test::run_async(portal_client::avatar({client, pool, server->origin(), id, {}}));
    }

    ScratchFolder scratch;  // one per test: the local data folder and the served files inside
    // Both paths are built from `scratch`, which must therefore stay declared above them.
    fs::path base = scratch.path() / "local";
    fs::path served = scratch.path() / "served";
    // Members are destroyed in reverse order: the pool and the client go before the server they
    // talk to, and the scratch folder goes last.
    std::unique_ptr<devserver::Server> server;
    fs::path folder;
    http::Client client{http::ClientSettings{}};
    rt::BlockingPool pool;
    Bytes avatar = kovali::avatar_testing::minimal_avatar().glb();
    // Computed from `avatar`, so it must stay declared after it.
    std::string id = id_of(avatar);
};

// Nothing is put in the served folder, so only the planted copy can make the fetch succeed.
TEST_F(AvatarCacheTest, SoundCachedCopyIsUsedWithoutARequest) {
    write(folder / (id + ".vrm"), avatar);
    auto path = fetch(id);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, folder / (id + ".vrm"));
    EXPECT_EQ(server->observations().avatar_requests, 0u);
}

TEST_F(AvatarCacheTest, CorruptCachedCopyIsFetchedAgainAndReplaced) {
    Bytes corrupt = avatar;
    // Flipping one bit of the last byte keeps the size the same, so only a check of the content
    // can tell this copy from the sound one.
    corrupt.back() ^= 0x01;
    write(folder / (id + ".vrm"), corrupt);
    write(served / (id + ".vrm"), avatar);
    auto path = fetch(id);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(server->observations().avatar_requests, 1u);
    // Reads the file at the returned path, which shows that the corrupt bytes were replaced and
    // not just passed over.
    EXPECT_EQ(read(*path), avatar);
}

TEST_F(AvatarCacheTest, DownloadOnePastTheLimitIsRefusedAndNotStored) {
    Bytes big(portal_client::kAvatarLimit + 1, 0x20);
    // The id is the true hash of the oversized bytes, so the digest cannot be the reason for the
    // refusal; the one byte too many is.
    std::string big_id = id_of(big);
    write(served / (big_id + ".vrm"), big);
    auto path = fetch(big_id);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "Avatar exceeds download limit");
    EXPECT_FALSE(fs::exists(folder / (big_id + ".vrm")));
}

TEST_F(AvatarCacheTest, DownloadThatFailsItsDigestIsNotStored) {
    // A well-formed id that is not the hash of the avatar served under it: the download itself
    // works and the digest check has to refuse it.
    std::string other(64, 'a');
    write(served / (other + ".vrm"), avatar);
    auto path = fetch(other);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "Avatar integrity check failed");
    EXPECT_FALSE(fs::exists(folder / (other + ".vrm")));
}

// The first id is well formed, but nothing is served under it. The second has the right length and
// one upper-case digit, and is refused as an id.
TEST_F(AvatarCacheTest, MissingAvatarAndMalformedIdFail) {
    EXPECT_EQ(fetch(std::string(64, 'b')).error(), "Avatar unavailable");
    EXPECT_EQ(fetch(std::string(63, 'b') + "B").error(), "Invalid avatar ID");
}

// The file is served in every round, so the status alone decides: 203 delivers the avatar, while
// 300, 302 and 307 count as unavailable and leave nothing in the cache.
TEST_F(AvatarCacheTest, OnlyASuccessStatusCarriesTheAvatar) {
    write(served / (id + ".vrm"), avatar);
    for (unsigned status : {203u, 300u, 302u, 307u}) {
        devserver::Faults faults;
        faults.avatar_status = status;
        server->set_faults(faults);
        const auto path = fetch(id);
        if (status == 203u) {
            ASSERT_TRUE(path) << path.error();
            // Without this the copy stored in the 203 round would answer the later rounds from the
            // cache, and they would succeed without ever meeting their status.
            fs::remove(*path);
        } else {
            ASSERT_FALSE(path) << status;
            EXPECT_EQ(path.error(), "Avatar unavailable") << status;
            EXPECT_FALSE(fs::exists(folder / (id + ".vrm"))) << status;
        }
    }
}

TEST_F(AvatarCacheTest, ALeftoverTemporaryFileFailsTheWriteAndStays) {
    const fs::path target = folder / (id + ".vrm");
    // The name has to match the one the store uses for its own temporary file, id and process id
    // included, or the two would not collide.
    const fs::path temporary = folder / fmt::format("{}.{}.tmp", id, ::getpid());
    write(temporary, Bytes{1, 2, 3});
    // Calls the store directly, so neither a download nor a cache lookup takes part in the
    // failure.
    const auto stored = portal_client::store_avatar(id, avatar, target, {});
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "Avatar cache write failed");
    EXPECT_FALSE(fs::exists(target));
    // The old bytes are intact: a failed store neither overwrites nor removes a temporary file
    // that was there before it.
    EXPECT_EQ(read(temporary), (Bytes{1, 2, 3}));
}

TEST_F(AvatarCacheTest, ACachedReadHoldsWhatTheFileHolds) {
    const fs::path small = folder / "small.vrm";
    write(small, avatar);
    const auto bytes = portal_client::read_cached_avatar(small);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, avatar);
    // Read by the file's size: no buffer of the whole limit for a small file.
    EXPECT_LE(bytes->capacity(), avatar.size() + 1);
    // The limit is inclusive: a file of exactly kAvatarLimit bytes is read whole, and one byte
    // more is refused.
    const fs::path limit = folder / "limit.vrm";
    write(limit, Bytes(portal_client::kAvatarLimit, 0x20));
    const auto whole = portal_client::read_cached_avatar(limit);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), portal_client::kAvatarLimit);
    // Opening the stream truncates the file, so it now holds limit + 1 bytes and not the old
    // content with more added.
    write(limit, Bytes(portal_client::kAvatarLimit + 1, 0x20));
    EXPECT_FALSE(portal_client::read_cached_avatar(limit));
}

// 20 cached files, the oldest of which the session still uses: pruning leaves 15 files
// plus that one, then the new avatar is written.
TEST_F(AvatarCacheTest, StorePrunesTheOldestButSparesTheSessionsAvatars) {
    const auto now = fs::file_time_type::clock::now();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        // Names of 64 hex digits have the form of real ids: i = 0 gives 63 zeros and a 1.
        std::string name = fmt::format("{:064x}", i + 1);
        write(folder / (name + ".vrm"), Bytes{1});
        // Set after the write, which would otherwise renew the time. File i is 100 - i hours old,
        // so names[0] is the oldest at 100 hours and names[19] the newest at 81.
        fs::last_write_time(folder / (name + ".vrm"), now - std::chrono::hours(100 - i));
        names.push_back(name);
    }
    // Not a .vrm file, so pruning must neither count nor delete it.
    write(folder / "notes.txt", Bytes{1});
    // The last argument names the avatars in use by the session; names[0] would be the first to go
    // without it.
    auto stored = portal_client::store_avatar(id, avatar, folder / (id + ".vrm"), {names[0]});
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_TRUE(fs::exists(folder / (names[0] + ".vrm")));
    // Five of the 20 files go. Sparing names[0] does not lower that number, it moves the deletions
    // on to names[1] to names[5].
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(fs::exists(folder / (names[i] + ".vrm"))) << i;
    // These 14 files and names[0] are the 15 that stay; the new avatar makes 16.
    for (int i = 6; i < 20; ++i)
        EXPECT_TRUE(fs::exists(folder / (names[i] + ".vrm"))) << i;
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(read(folder / (id + ".vrm")), avatar);
}

// A walk of 18 avatars, ages in listing order, with entries that cannot be read among them:
// the walk goes on past each, counts every avatar listed after it and deletes the three oldest.
TEST_F(AvatarCacheTest, PruningSkipsAnUnreadableEntryAndGoesOn) {
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> files;
    for (int i = 0; i < 18; ++i) {
        files.push_back(folder / fmt::format("{:064x}.vrm", i + 1));
        write(files.back(), Bytes{1});
        // The files are written in order of age, 100 hours down to 83, so the first ones in the
        // listing are also the first to be pruned.
        fs::last_write_time(files.back(), now - std::chrono::hours(100 - i));
    }
    struct Case {
        const char* name;
        // A position i means just before files[i], and 18 means after the last file. A repeated
        // position gives several failures in a row.
        std::vector<std::size_t> unreadable_before;  // listing positions of the failing entries
    };
    const Case cases[] = {
        {"first", {0}},
        {"among the oldest", {1}},
        {"several, one after the other", {5, 5, 5}},
        {"last", {18}},
    };
    const auto failure = std::make_error_code(std::errc::io_error);
    for (const Case& c : cases) {
        std::vector<portal_client::ListingStep> steps;
        // Runs one past the last file so that a failure at position 18 is placed too. For {5, 5,
        // 5} the steps are files 0 to 4, three errors, then files 5 to 17.
        for (std::size_t i = 0; i <= files.size(); ++i) {
            for (std::size_t at : c.unreadable_before)
                if (at == i)
                    steps.emplace_back(std::unexpected(failure));
            if (i < files.size())
                steps.emplace_back(files[i]);
        }
        std::size_t taken = 0;
        // Plays the steps back one per call. After the last it gives an empty step, which ends the
        // walk; an error step does not.
        const auto next = [&]() -> portal_client::ListingStep {
            return taken < steps.size() ? steps[taken++] : std::nullopt;
        };
        const portal_client::PruneList list = portal_client::avatars_to_prune(next, {});
        // Of the 18 avatars 15 may stay, so three are listed for deletion. The counts are the same
        // in every case because a failing entry is not counted as an avatar.
        EXPECT_EQ(list.avatars, files.size()) << c.name;
        EXPECT_EQ(list.oldest_first, (std::vector<fs::path>{files[0], files[1], files[2]}))
            << c.name;
    }
}

TEST_F(AvatarCacheTest, ConnectionQueuesFortyIdsAndIgnoresTheFortyFirst) {
    // The closure of this coroutine is a temporary that lives until the end of the full statement,
    // and it captures by reference. That is sound because run_async returns only with the finished
    // result.
    auto outcome = net_test::run_async([&]() -> asio::awaitable<std::pair<std::size_t, int>> {
        AvatarQueue queue(co_await asio::this_coro::executor, client, server->origin(), pool);
        for (int i = 0; i < 41; ++i) {
            queue.queue(fmt::format("{:064x}", i + 1));
        }
        queue.queue(fmt::format("{:064x}", 1));  // already queued
        int failures = 0;
        while (auto result = co_await queue.results().next()) {
            // `result` is optional and holds either an avatar or an error. None of these ids is
            // served, so each one accepted should end with this error.
            failures += !*result && result->error() == "Avatar unavailable";
        }
        // Read after all results were taken and still 40: the limit counts the ids accepted over
        // the connection, not those still waiting.
        co_return std::pair{queue.queued(), failures};
    }());
    EXPECT_EQ(outcome.first, 40u);
    EXPECT_EQ(outcome.second, 40);
    EXPECT_EQ(server->observations().avatar_requests, 40u);
}

TEST_F(AvatarCacheTest, QueuedAvatarIsFetchedOnceAndLoaded) {
    write(served / (id + ".vrm"), avatar);
    auto results = net_test::run_async([&]() -> asio::awaitable<std::vector<AvatarResult>> {
        AvatarQueue queue(co_await asio::this_coro::executor, client, server->origin(), pool);
        // The second call with the same id must add nothing, or there would be two results and two
        // entries in the queue.
        queue.queue(id);
        queue.queue(id);
        std::vector<AvatarResult> all;
        while (auto result = co_await queue.results().next()) {
            all.push_back(std::move(*result));
        }
        co_return all;
    }());
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]) << results[0].error();
    EXPECT_EQ((*results[0])->hash, id);
    EXPECT_EQ((*results[0])->data.humanoid.size(), 15u);
    EXPECT_EQ(server->observations().avatar_requests, 1u);
    EXPECT_TRUE(fs::exists(folder / (id + ".vrm")));
}

// The same reference in many entities is one id; a reference with an upper-case digit and an
// entity without a render name none.
TEST_F(AvatarCacheTest, WorldUpdateQueuesEachWellFormedReferenceOnce) {
    auto entity = [](std::optional<std::string> asset) {
        protocol::EntityState state;
        if (asset) {
            state.render = protocol::entity_state::Render{*asset};
        }
        return state;
    };
    protocol::WorldUpdate update;
    // Two equal references, one with an upper-case digit and one entity without a render: four
    // entities, one id.
    update.entities = {entity("portal-vrm:" + id + ".vrm"), entity("portal-vrm:" + id + ".vrm"),
                       entity("portal-vrm:" + std::string(63, 'a') + "A.vrm"),
                       entity(std::nullopt)};
    protocol::ServerMessage message;
    message.payload = std::move(update);
    auto queued = net_test::run_async([&]() -> asio::awaitable<std::size_t> {
        AvatarQueue queue(co_await asio::this_coro::executor, client, server->origin(), pool);
        kovali::network::discover_avatars(message, queue);
        // A default message has nothing to offer and must leave the queue as it is.
        kovali::network::discover_avatars(protocol::ServerMessage{}, queue);
        // Takes the results until none is left, so that the request has been made before the
        // server's counter is read. The avatar is not served here, but a failed request counts as
        // well.
        while (co_await queue.results().next()) {
        }
        co_return queue.queued();
    }());
    EXPECT_EQ(queued, 1u);
    EXPECT_EQ(server->observations().avatar_requests, 1u);
}

// The generated default avatar, served under its id: a companion profile that names it as its
// portrait queues it once, and it arrives with the face of its file.
TEST_F(AvatarCacheTest, CompanionProfileQueuesItsPortraitAvatarWithItsFace) {
    const Bytes portrait = read(fs::path(KOVALI_DEFAULT_ASSETS) / "vrms" / "default_female.vrm");
    // `read` gives empty bytes for a missing file, so this stops the test here if the default
    // avatar was not generated.
    ASSERT_FALSE(portrait.empty());
    const std::string portrait_id = id_of(portrait);
    write(served / (portrait_id + ".vrm"), portrait);
    protocol::NpcSpeechEvent speech;
    speech.entity_id = 0xFFFFFFFF;
    speech.stage = "muse_profile";
    speech.text = R"({"name":"Yuvo","portrait_asset":")" + portrait_id + R"("})";
    protocol::ServerMessage message;
    message.payload = speech;
    auto results = net_test::run_async([&]() -> asio::awaitable<std::vector<AvatarResult>> {
        AvatarQueue queue(co_await asio::this_coro::executor, client, server->origin(), pool);
        // The same profile arrives twice, and the portrait must still be queued once.
        kovali::network::discover_avatars(message, queue);
        kovali::network::discover_avatars(message, queue);
        std::vector<AvatarResult> all;
        while (auto result = co_await queue.results().next()) {
            all.push_back(std::move(*result));
        }
        co_return all;
    }());
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]) << results[0].error();
    // The first star opens the result, the second follows the pointer to the loaded avatar. The
    // name hides the fixture's `avatar` from here on.
    const auto& avatar = **results[0];
    EXPECT_EQ(avatar.hash, portrait_id);
    EXPECT_EQ(avatar.face.head, "Head");
    EXPECT_EQ(avatar.face.blink, (std::vector<kovali::muse::FaceBind>{{"Body", 1, 1.0f}}));
    EXPECT_EQ(avatar.face.mouth, (std::vector<kovali::muse::FaceBind>{{"Body", 0, 1.0f}}));
    EXPECT_EQ(avatar.face.joy, (std::vector<kovali::muse::FaceBind>{{"Body", 2, 1.0f}}));
    EXPECT_EQ(server->observations().avatar_requests, 1u);
}

struct SpeechCase {
    // Becomes part of the test's name, so it must be unique within the list and made of letters,
    // digits or underscores.
    const char* name;
    std::string stage;
    std::string text;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpeechWithoutPortrait : public AvatarCacheTest,
                              public testing::WithParamInterface<SpeechCase> {};

// Only a usable profile of stage "muse_profile" with a portrait asset queues anything.
TEST_P(SpeechWithoutPortrait, QueuesNothing) {
    protocol::NpcSpeechEvent speech;
    speech.entity_id = 0xFFFFFFFF;
    speech.stage = GetParam().stage;
    speech.text = GetParam().text;
    protocol::ServerMessage message;
    message.payload = speech;
    auto queued = net_test::run_async([&]() -> asio::awaitable<std::size_t> {
        AvatarQueue queue(co_await asio::this_coro::executor, client, server->origin(), pool);
        kovali::network::discover_avatars(message, queue);
        // With nothing queued the first call has to come back empty; if it waited for a result,
        // the test would hang.
        while (co_await queue.results().next()) {
        }
        co_return queue.queued();
    }());
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(server->observations().avatar_requests, 0u);
}

// A bare key and value without braces. The id in it is well formed, so a case that queues nothing
// does so for its own reason and not because of the id.
const std::string kPortrait = R"("portrait_asset":")" + std::string(64, 'b') + '"';

// Each case spoils one thing: the name, a key given twice, a portrait left out or null, the
// braces, or the stage, which must match in case too.
INSTANTIATE_TEST_SUITE_P(
    Profiles, SpeechWithoutPortrait,
    testing::Values(SpeechCase{"nameTooLong", "muse_profile",
                               R"({"name":")" + std::string(33, 'n') + R"(",)" + kPortrait + "}"},
                    SpeechCase{"repeatedKey", "muse_profile",
                               "{" + kPortrait + "," + kPortrait + "}"},
                    SpeechCase{"noPortrait", "muse_profile", R"({"name":"Yuvo"})"},
                    SpeechCase{"nullPortrait", "muse_profile", R"({"portrait_asset":null})"},
                    SpeechCase{"notJson", "muse_profile", kPortrait},
                    SpeechCase{"otherStage", "muse_status", "{" + kPortrait + "}"},
                    SpeechCase{"stageInOtherCase", "Muse_profile", "{" + kPortrait + "}"}),
    [](const testing::TestParamInfo<SpeechCase>& info) { return std::string(info.param.name); });

struct HipsCase {
    const char* name;
    float height;
    bool accepted;
};

class HipsHeightTest : public testing::TestWithParam<HipsCase> {};

// Both ends are inclusive: 0.1 and 10 pass, 0.05 and 10.01 do not. The same error text serves for
// hips that are too high.
TEST_P(HipsHeightTest, HipsMustStandBetweenATenthAndTenMetres) {
    kovali::animation_data::AvatarData data;
    data.hips_height = GetParam().height;
    auto result = validated_avatar(std::string(64, 'c'), std::move(data), {});
    if (GetParam().accepted) {
        EXPECT_TRUE(result);
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Avatar hips must stand above its origin");
    }
}

// NaN compares false with every number, so a check written as "refuse if below or above" would let
// it through; the case keeps the check written the other way round.
INSTANTIATE_TEST_SUITE_P(
    Heights, HipsHeightTest,
    testing::Values(HipsCase{"ten", 10.0f, true}, HipsCase{"tenth", 0.1f, true},
                    HipsCase{"low", 0.05f, false}, HipsCase{"high", 10.01f, false},
                    HipsCase{"nan", std::numeric_limits<float>::quiet_NaN(), false}),
    [](const testing::TestParamInfo<HipsCase>& info) { return std::string(info.param.name); });

}  // namespace
