// Speech and announcement audio against the devserver: two downloads at a time per set, a
// cancel that silences its downloads, and the byte budgets at their limits.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "audio_downloads.hpp"
#include "devserver/server.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "run_async.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace kovali::network;

const std::string kToken(64, 'e');

// A mono 24 kHz 16-bit PCM WAV file of exactly `total` bytes (total - 44 even).
std::vector<std::uint8_t> wav(std::size_t total) {
    std::vector<std::uint8_t> b(total, 0);
    // Writes little-endian, as WAV requires: 24000 is 0x5DC0 and is stored as C0 5D 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::memcpy(b.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes, so a file of 1044 bytes says 1036.
    put32(4, static_cast<std::uint32_t>(total - 8));
    std::memcpy(b.data() + 8, "WAVEfmt ", 8);
    // The format chunk is 16 bytes long and says PCM, one channel and 24000 samples a second; at 2
    // bytes each that makes 48000 bytes a second.
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 24000);
    put32(28, 48000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(b.data() + 36, "data", 4);
    // The headers fill 44 bytes, so total must be at least that; 1044 leaves 1000 bytes, or 500
    // silent samples.
    put32(40, static_cast<std::uint32_t>(total - 44));
    return b;
}

// Puts n in the first and last group of a UUID-shaped name: 9 gives
// 00000009-0000-0000-0000-000000000009.wav.
std::string clip_name(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "%08x-0000-0000-0000-%012x.wav", n, n);
    return name;
}

// A test calls serve first: it creates the audio folder that add writes into and starts the server
// whose origin source() asks for. Events land in the one mailbox that collect empties.
class AudioDownloadTest : public testing::Test {
  protected:
    void serve(std::chrono::milliseconds delay) {
        std::filesystem::create_directories(content.path() / "audio");
        devserver::Options options;
        options.content = content.path();
        options.audio_delay = delay;
        server = std::move(*devserver::Server::start(std::move(options)));
    }
    void add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a download can ask for it.
        std::ofstream(content.path() / "audio" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    AudioSource source() {
        return AudioSource{sender, server->origin(), kToken, http::Client(http::ClientSettings{})};
    }
    // Waits on the io_context until `count` events are in the mailbox or `limit` passes.
    asio::awaitable<std::vector<Event>> collect(std::size_t count,
                                                std::chrono::milliseconds limit) {
        std::vector<Event> events;
        asio::steady_timer timer(co_await asio::this_coro::executor);
        auto until = std::chrono::steady_clock::now() + limit;
        // May return more than count, since the inner loop drains the whole mailbox, or fewer once
        // the limit has passed. The tests therefore check the size, and that also catches a
        // surplus event found in the same drain.
        while (events.size() < count && std::chrono::steady_clock::now() < until) {
            while (auto event = receiver.try_recv()) {
                events.push_back(std::move(*event));
            }
            timer.expires_after(5ms);
            co_await timer.async_wait(asio::use_awaitable);
        }
        co_return events;
    }

    // Declared before the server, so the server is destroyed before the folder it serves from.
    ScratchFolder content;
    std::unique_ptr<devserver::Server> server;
    std::pair<EventSender, EventReceiver> mailbox = event_mailbox();
    EventSender& sender = mailbox.first;
    EventReceiver& receiver = mailbox.second;
};

TEST_F(AudioDownloadTest, TwoPermitsMeanAtMostTwoDownloadsAtOnce) {
    // The delay makes downloads overlap; with instant answers each could end before the next
    // began, and the limit of two would not show.
    serve(150ms);
    for (int i = 0; i < 5; ++i)
        add(clip_name(i), wav(1044));
    auto events = net_test::run_async([&]() -> asio::awaitable<std::vector<Event>> {
        AudioDownloads downloads(co_await asio::this_coro::executor);
        AudioBudget budget;
        for (std::uint32_t i = 0; i < 5; ++i) {
            downloads.start(
                speech_clip(source(), budget, "/public/audio/" + clip_name(int(i)), 77, 3, i));
        }
        // downloads and budget are locals of this coroutine, so it waits for the events here,
        // while both still exist.
        co_return co_await collect(5, 10s);
    }());
    ASSERT_EQ(events.size(), 5u);
    for (const auto& event : events) {
        const auto& clip = std::get<Event::SpeechClip>(event.kind);
        ASSERT_TRUE(clip.result) << clip.result.error();
        EXPECT_EQ((*clip.result)->size(), 1044u);
        EXPECT_EQ(clip.utterance, 77u);
        EXPECT_EQ(clip.speaker, 3u);
    }
    auto seen = server->observations();
    EXPECT_EQ(seen.audio_requests, 5u);
    // Exactly two: more would break the limit, and one would mean that the downloads ran in turn.
    EXPECT_EQ(seen.audio_most_in_flight, 2u);
    EXPECT_EQ(seen.audio_authorizations[0], "Bearer " + kToken);
}

TEST_F(AudioDownloadTest, CancelledDownloadsGiveNoEvent) {
    serve(300ms);
    add(clip_name(1), wav(1044));
    auto events = net_test::run_async([&]() -> asio::awaitable<std::vector<Event>> {
        AudioDownloads downloads(co_await asio::this_coro::executor);
        AudioBudget budget;
        downloads.start(speech_clip(source(), budget, "/public/audio/" + clip_name(1), 1, 1, 0));
        downloads.start(speech_clip(source(), budget, "/public/audio/" + clip_name(1), 1, 1, 1));
        auto early = co_await collect(1, 100ms);  // both are waiting for the server
        EXPECT_TRUE(early.empty());
        co_await downloads.cancel();
        // The wait runs to about 700 ms after the start, well past the 300 ms delay, so a download
        // that survived the cancel would have time to deliver its event.
        auto late = co_await collect(1, 600ms);
        co_return late;
    }());
    EXPECT_TRUE(events.empty());
    // Shows that both requests had reached the server, so the empty mailbox comes from the cancel
    // and not from downloads that never began.
    EXPECT_EQ(server->observations().audio_requests, 2u);
}

// One row of the limit test: a file of the given size, fetched as an announcement or as a speech
// clip, with part of the speech budget possibly taken beforehand.
struct BudgetCase {
    const char* name;
    bool announcement;
    std::size_t bytes;
    std::size_t already_reserved;
    std::string error;  // empty: delivered
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of BudgetCase;
// failures then show the row's name instead of its raw bytes.
void PrintTo(const BudgetCase& row, std::ostream* out) {
    *out << row.name;
}

class AudioBudgetLimit : public AudioDownloadTest,
                         public testing::WithParamInterface<BudgetCase> {};

TEST_P(AudioBudgetLimit, AtTheLimitDeliveredOnePastRefused) {
    const auto& row = GetParam();
    serve(0ms);
    // wav needs whole 16-bit samples, so an odd size is built as the even size below it plus one
    // extra byte.
    auto bytes = wav(row.bytes % 2 ? row.bytes - 1 : row.bytes);
    if (row.bytes % 2)
        bytes.push_back(0);  // one past: the size alone must refuse it
    add(clip_name(9), bytes);
    std::string path = "/public/audio/" + clip_name(9);
    AudioBudget budget;
    // A row with nothing reserved skips the call; otherwise the reservation must succeed, or the
    // row would not test the remainder it describes.
    ASSERT_TRUE(row.already_reserved == 0 || budget.reserve(row.already_reserved));
    auto events = net_test::run_async([&]() -> asio::awaitable<std::vector<Event>> {
        // Named arguments: g++ 12 destroys temporaries of a co_await twice.
        AudioSource from = source();
        if (row.announcement) {
            co_await announcement(std::move(from), path);
        } else {
            co_await speech_clip(std::move(from), budget, path, 1, 1, 0);
        }
        co_return co_await collect(1, 2s);
    }());
    ASSERT_EQ(events.size(), 1u);
    // std::get throws if the event is of the other kind, so a download reported under the wrong
    // type fails the test as well.
    const AudioResult& result = row.announcement
                                    ? std::get<Event::Announcement>(events[0].kind).result
                                    : std::get<Event::SpeechClip>(events[0].kind).result;
    if (row.error.empty()) {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ((*result)->size(), row.bytes);
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), row.error);
    }
}

// The speech rows use the same file size and differ only in the byte reserved beforehand, which
// leaves the second one byte short. The lambda turns each row's name into the test's suffix, so
// names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Limits, AudioBudgetLimit,
    testing::Values(BudgetCase{"speech_at_8_mib", false, kAudioBudgetBytes, 0, ""},
                    BudgetCase{"speech_budget_one_short", false, kAudioBudgetBytes, 1,
                               "Speech utterance exceeds audio budget"},
                    BudgetCase{"announcement_at_2_mib", true, kAnnouncementBytes, 0, ""},
                    BudgetCase{"announcement_one_past", true, kAnnouncementBytes + 1, 0,
                               "Response exceeds size budget"}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// A refused request must leave the counter as it was: after the first refusal all but 10 bytes
// still fit, then 11 are refused and 10 accepted, which leaves nothing for even one more byte.
TEST(AudioBudget, ReservesUpToExactlyEightMebibytes) {
    AudioBudget budget;
    EXPECT_FALSE(budget.reserve(kAudioBudgetBytes + 1));
    EXPECT_TRUE(budget.reserve(kAudioBudgetBytes - 10));
    AudioBudget shared = budget;  // copies share the counter
    EXPECT_FALSE(shared.reserve(11));
    EXPECT_TRUE(shared.reserve(10));
    EXPECT_FALSE(budget.reserve(1));
    // Guards against wrap-around: added to a full counter, the largest size_t would wrap to one
    // below the limit and seem to fit.
    EXPECT_FALSE(budget.reserve(std::numeric_limits<std::size_t>::max()));
}

}  // namespace
