/*
 * Runs the real worker thread against a local TLS server that serves a catalogue and MP3 files
 * generated at the start of the program. A test puts a job into the worker's single slot; the
 * worker loads the catalogue, picks a track, reports Playing or Failed as an event and pushes
 * decoded samples into the job's buffer. The test plays that buffer out itself and compares it
 * with a direct decode of the same file. Faults set on the server provoke the failures. The worker
 * must be started before a job is put or an event awaited.
 */
#include "kovali/radio/worker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <engine/audio/mp3_stream.hpp>

#include "devserver/server.hpp"
#include "kovali/radio/catalog.hpp"
#include "tls_fixture.hpp"

namespace kovali::radio {

// The test library finds these printers through the namespace of the event types, so they have to
// stand outside the unnamed namespace below.
void PrintTo(const Playing& p, std::ostream* out) {
    *out << "Playing{" << p.title << ", " << p.generation << ", " << p.duration_seconds << "}";
}
void PrintTo(const Failed& f, std::ostream* out) {
    *out << "Failed{" << f.message << ", " << f.generation << "}";
}

namespace {

using namespace std::chrono_literals;

// MP3 files made once per test program with sox and lame, named by a fake digest.
struct Mp3Fixture {
    std::string hash;
    std::string sox;   // sox arguments after the output's format options
    std::string lame;  // lame options
};

const std::filesystem::path& fixture_folder() {
    // Made on the first call and kept for the whole run. The process id keeps test programs
    // running at the same time out of each other's files.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("kovali-radio-mp3-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// 64 characters is the length of a SHA-256 digest in hex, which is the form the catalogue's sha256
// field carries.
std::string hash_of(char c) {
    return std::string(64, c);
}

const std::string kStereo = hash_of('1');   // 4 s, 44.1 kHz stereo
const std::string kLong = hash_of('2');     // 100 s, 44.1 kHz stereo
const std::string k48k = hash_of('3');      // 48 kHz stereo
const std::string kMono = hash_of('4');     // 44.1 kHz mono
const std::string kCorrupt = hash_of('5');  // kStereo with a damaged frame header

void make_mp3(const std::string& hash, const std::string& rate, const std::string& channels,
              const std::string& seconds) {
    const auto wav = fixture_folder() / (hash + ".wav");
    const auto mp3 = fixture_folder() / hash;
    // The tools run in order and lame starts only if sox succeeded, so a missing tool shows up as
    // a non-zero status. The first tone sweeps from 300 to 900 Hz, so passages from different
    // times differ and a wrong start position cannot go unnoticed. lame takes its rate in kHz,
    // hence the translation.
    const std::string command =
        "sox -q -n -r " + rate + " -c " + channels + " -b 16 '" + wav.string() + "' synth " +
        seconds + " sine 300-900 sine 440 && lame --quiet --cbr -b 96 --resample " +
        (rate == "48000" ? "48" : "44.1") + " '" + wav.string() + "' '" + mp3.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The 100 s track takes most of the fixtures' encoding time; only the tests that play it make it.
void make_long_track() {
    // Whichever test needs the track first makes it, so each of them also works when run alone.
    if (!std::filesystem::exists(fixture_folder() / kLong))
        make_mp3(kLong, "44100", "2", "100");
}

std::vector<std::uint8_t> slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Fixtures : public ::testing::Environment {
  public:
    void SetUp() override {
        make_mp3(kStereo, "44100", "2", "4");
        make_mp3(k48k, "48000", "2", "4");
        make_mp3(kMono, "44100", "1", "4");
        // A frame in the middle loses its sync word.
        auto bytes = slurp(fixture_folder() / kStereo);
        // Starting in the middle leaves good frames before the damage, so the track starts playing
        // before decoding fails. A frame starts with eleven set bits: 0xFF, then a byte whose top
        // three bits are set, such as 0xFB.
        std::size_t at = bytes.size() / 2;
        while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0))
            ++at;
        // Stops here if the search ran off the end, since the next two writes need a pair that was
        // found.
        ASSERT_LT(at + 1, bytes.size());
        bytes[at] = 0x00;
        bytes[at + 1] = 0x00;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // any test reads it.
        std::ofstream(fixture_folder() / kCorrupt, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { std::filesystem::remove_all(fixture_folder()); }
};
// Registered while globals are initialised, before main runs the tests. The test library takes
// ownership and deletes the object.
const auto* const fixtures = ::testing::AddGlobalTestEnvironment(new Fixtures);

// The title doubles as the id. Nothing is escaped, so the arguments must not contain quotes or
// backslashes.
std::string track_json(const std::string& title, const std::string& station,
                       const std::string& hash, double duration) {
    return R"({"id":")" + title + R"(","title":")" + title + R"(","station_id":")" + station +
           R"(","sha256":")" + hash + R"(","duration_seconds":)" + std::to_string(duration) + "}";
}

class RadioWorker : public ::testing::Test {
  protected:
    void SetUp() override {
        devserver::Options options;
        options.tls = net_test::pki().localhost;
        options.music = fixture_folder();
        auto started = devserver::Server::start(options);
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        // Each station leads to one outcome. "pop" lists a 10 s track first, which the tests
        // expect to be passed over for "First" at 34 s. The durations are only what the catalogue
        // claims: the file behind "First" lasts 4 s. "dubstep", "jrock" and "city-pop" point to
        // files the worker has to reject.
        catalog({track_json("Skip", "pop", kStereo, 10.0),
                 track_json("First", "pop", kStereo, 4.0 + 30),
                 track_json("Long", "trap", kLong, 100.0), track_json("High", "dubstep", k48k, 30),
                 track_json("Mono", "jrock", kMono, 30),
                 track_json("Broken", "city-pop", kCorrupt, 30)});
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the thread is asked to stop while its server
        // still exists.
        if (worker_)
            stop_worker(*worker_, 2s);
    }

    void catalog(const std::vector<std::string>& tracks) {
        std::string body = R"({"tracks":[)";
        // The comma goes before every track but the first, so an empty list still gives valid
        // JSON.
        for (std::size_t i = 0; i < tracks.size(); ++i)
            body += (i ? "," : "") + tracks[i];
        body += "]}";
        write_catalog(body);
    }
    void write_catalog(const std::string& body) {
        std::ofstream(fixture_folder() / "catalog.json", std::ios::binary) << body;
    }

    Worker& worker(std::optional<std::filesystem::path> ca = net_test::ca_file(),
                   std::chrono::milliseconds timeout = 15s) {
        // The callback turns a reason reported by the worker into a test failure. Calling this
        // again replaces the handle, so an earlier worker should have been stopped first.
        worker_ = start_worker(WorkerSettings{server_->origin("localhost") + "/", ca, timeout},
                               [](const std::string& reason) { FAIL() << reason; });
        return *worker_;
    }

    Job job(std::string station, std::uint64_t generation = 1, double start = 0.0) {
        // Every job gets a new buffer. Copies of a job share it, so the test can play or cancel
        // the buffer through its own copy after putting the job.
        return Job{std::move(station), RadioPcm(), generation, 0, start};
    }
    void put(const Job& job) {
        // The slot is shared with the worker thread and holds one job; putting another replaces
        // what is there.
        std::lock_guard guard(worker_->jobs->lock);
        worker_->jobs->job = job;
    }

    // The first event, waiting at most `limit`.
    std::optional<WorkerEvent> event(std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Draining can yield several events at once, for example Playing and Failed. The rest
            // wait in pending_ for later calls, so none is lost and the order stays.
            auto events = worker_->events->drain();
            if (!events.empty()) {
                pending_.insert(pending_.end(), events.begin(), events.end());
            }
            if (!pending_.empty()) {
                WorkerEvent first = pending_.front();
                pending_.erase(pending_.begin());
                return first;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    // Plays the buffer out as the audio output would, returning every real sample.
    std::vector<std::int16_t> play_out(const RadioPcm& pcm, std::chrono::milliseconds limit = 20s) {
        std::vector<std::int16_t> samples;
        RadioPcmReader reader = pcm.reader();
        const auto end = std::chrono::steady_clock::now() + limit;
        std::uint64_t played = 0;
        while (std::chrono::steady_clock::now() < end) {
            auto sample = reader.next();
            if (!sample)
                break;
            // The value cannot tell a real zero from underrun silence, but the played time moves
            // only for real samples. Its growth therefore decides what is kept.
            if (pcm.played_seconds() * kSamplesPerSecond > static_cast<double>(played)) {
                ++played;
                // Undoes the reader's division by 32768: 16384 became 0.5 and is 16384 again, so
                // the comparison with the decoder can be exact.
                samples.push_back(static_cast<std::int16_t>(*sample * 32768.0f));
            } else {
                // Silence means the worker is behind; the pause gives it time to decode.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        return samples;
    }

    std::unique_ptr<devserver::Server> server_;
    std::optional<Worker> worker_;
    std::vector<WorkerEvent> pending_;
};

std::vector<std::int16_t> decode_all(const std::string& hash) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(slurp(fixture_folder() / hash));
    auto stream =
        engine::audio::Mp3Stream::open(std::make_unique<engine::audio::MemoryByteSource>(bytes));
    std::vector<std::int16_t> all;
    while (true) {
        auto block = stream->next_block();
        // Stops at a decoding error as well as at the end, so a damaged file would give only the
        // samples before the damage.
        if (!block || !*block)
            break;
        all.insert(all.end(), (*block)->samples.begin(), (*block)->samples.end());
    }
    return all;
}

TEST_F(RadioWorker, PlaysTheStationsFirstPlayableTrackToTheEnd) {
    worker();
    Job first = job("pop", 7);
    put(first);
    // The 34 seconds come from the catalogue, not from the 4 s file.
    EXPECT_EQ(event(), WorkerEvent(Playing{"First", 7, 34.0}));
    std::vector<std::int16_t> samples = play_out(first.pcm);
    EXPECT_TRUE(first.pcm.drained());
    EXPECT_EQ(samples, decode_all(kStereo));
    // Every request asked for the next 64 KiB from where the last one ended.
    auto seen = server_->observations();
    ASSERT_FALSE(seen.music_ranges.empty());
    EXPECT_EQ(seen.music_ranges.front(), "bytes=0-65535");
    EXPECT_EQ(seen.catalog_requests, 1u);
    // A track that plays to its end sends no further event; the test learns of it from the drained
    // buffer.
    EXPECT_FALSE(event(100ms));
}

TEST_F(RadioWorker, StartsAtTheAskedSecond) {
    ASSERT_NO_FATAL_FAILURE(make_long_track());
    worker();
    Job late = job("trap", 2, 95.5);
    put(late);
    EXPECT_EQ(event(30s), WorkerEvent(Playing{"Long", 2, 100.0}));
    std::vector<std::int16_t> samples = play_out(late.pcm);
    const std::vector<std::int16_t> all = decode_all(kLong);
    // 95.5 s x 44,100 frames x 2 channels = sample 8,423,100. The start must be exact to the
    // sample, not merely to the nearest MP3 frame.
    const std::size_t from = static_cast<std::size_t>(95.5 * 44'100) * 2;
    ASSERT_GT(all.size(), from);
    EXPECT_EQ(samples, std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                                 all.end()));
    // The catalogue and every range of the track, those the seek read through included, went
    // over one connection: one TLS handshake, not one per range.
    const auto seen = server_->observations();
    // At 96 kbit/s the track is about 1.2 MB, or some 18 ranges of 64 KiB, so more than ten shows
    // that the seek read through the file.
    EXPECT_GT(seen.music_ranges.size(), 10u);
    EXPECT_EQ(seen.connections, 1u);
}

TEST_F(RadioWorker, FailuresAreReportedWithTheirText) {
    struct Case {
        const char* name;
        std::string station;
        devserver::MusicFaults faults;
        std::string_view message;
    };
    const Case cases[] = {
        {"200 for 206", "pop", {.whole_file = true}, text::kAudioUnavailable},
        {"star total", "pop", {.total = "*"}, text::kAudioUnavailable},
        {"file too long", "pop", {.total = "20000001"}, text::kAudioUnavailable},
        {"range elsewhere", "pop", {.shifted = true}, text::kAudioUnavailable},
        {"short body", "pop", {.short_body = true}, text::kAudioUnavailable},
        {"no Content-Range", "pop", {.no_content_range = true}, text::kAudioUnavailable},
        {"catalogue 503", "pop", {.catalog_status = 503}, text::kCatalogUnavailable},
        {"no playable track", "soft-rock", {}, text::kNoTrack},
        {"48 kHz", "dubstep", {}, text::kSampleFormat},
        {"mono", "jrock", {}, text::kSampleFormat},
        {"corrupt frame", "city-pop", {}, text::kDecodeFailed},
    };
    // One worker serves all the cases, which also shows that it goes on working after each
    // failure.
    worker();
    std::uint64_t generation = 10;
    for (const Case& c : cases) {
        devserver::Faults faults;
        // A fresh set of faults each time, so nothing carries over from the case before.
        faults.music = c.faults;
        server_->set_faults(faults);
        // A new generation for each job ties the event to its case; a late event from an earlier
        // one would not compare equal.
        Job j = job(c.station, ++generation);
        put(j);
        std::optional<WorkerEvent> seen = event();
        // Some faults show only after playback has begun. The buffer has to be played then, or a
        // full one could hold the worker back before it reaches the damage.
        if (seen && std::holds_alternative<Playing>(*seen)) {
            play_out(j.pcm, 5s);  // the failure comes while decoding
            seen = event();
        }
        EXPECT_EQ(seen, WorkerEvent(Failed{std::string(c.message), generation})) << c.name;
        // A failure also cancels the buffer, so a reader ends instead of playing silence without
        // end.
        EXPECT_TRUE(j.pcm.cancelled()) << c.name;
    }
}

TEST_F(RadioWorker, CatalogueSizeLimitIsExact) {
    const std::string head = R"({"tracks":[)" + track_json("First", "pop", kStereo, 30) + "]}";
    worker();
    // Spaces after the closing brace are valid JSON, so the padding changes the size and nothing
    // else. This body is exactly at the limit, the next one a single byte over it.
    write_catalog(head + std::string(kCatalogLimit - head.size(), ' '));
    put(job("pop", 1));
    EXPECT_EQ(event(), WorkerEvent(Playing{"First", 1, 30.0}));
    write_catalog(head + std::string(kCatalogLimit + 1 - head.size(), ' '));
    put(job("pop", 2));
    EXPECT_EQ(event(), WorkerEvent(Failed{std::string(text::kCatalogTooLarge), 2}));
    // A null audio_base_url makes the whole catalogue invalid, which is reported differently from
    // a station without tracks.
    write_catalog(R"({"tracks":[],"audio_base_url":null})");
    put(job("pop", 3));
    EXPECT_EQ(event(), WorkerEvent(Failed{std::string(text::kCatalogInvalid), 3}));
}

TEST_F(RadioWorker, UnreadableCertificateFailsEveryJob) {
    // The worker still starts with a missing certificate file; the error is reported per job, and
    // no catalogue request reaches the server.
    worker(fixture_folder() / "missing.pem");
    for (std::uint64_t generation : {1u, 2u}) {
        put(job("pop", generation));
        EXPECT_EQ(event(), WorkerEvent(Failed{std::string(text::kCaUnavailable), generation}));
    }
    EXPECT_EQ(server_->observations().catalog_requests, 0u);
}

TEST_F(RadioWorker, UntrustedServerIsNoConnection) {
    // Without the test authority's file the server's certificate is not accepted, and the user
    // sees the plain connection message.
    worker(std::nullopt);
    put(job("pop", 4));
    EXPECT_EQ(event(), WorkerEvent(Failed{std::string(text::kConnection), 4}));
}

TEST_F(RadioWorker, CancelWhileWaitingForRoomEndsQuietly) {
    ASSERT_NO_FATAL_FAILURE(make_long_track());
    worker();
    Job long_track = job("trap", 5);
    put(long_track);
    ASSERT_EQ(event(30s), WorkerEvent(Playing{"Long", 5, 100.0}));
    // Nobody plays: the buffer fills to its capacity and the thread waits for room.
    const auto fill_end = std::chrono::steady_clock::now() + 20s;
    // Fullness is judged with a margin of 4608 samples, because a whole block is refused when it
    // does not fit and the count may stay below the capacity. The time limit keeps a stalled
    // worker from hanging the test.
    while (long_track.pcm.queued() + 4608 < kPcmCapacity &&
           std::chrono::steady_clock::now() < fill_end)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(long_track.pcm.queued() + 4608, kPcmCapacity);
    // Counted while the worker is held up by the full buffer, so any later rise would mean the
    // cancelled track was still being fetched.
    const std::size_t ranges = server_->observations().music_ranges.size();
    long_track.pcm.cancel();
    // The next job starts at once: the thread left the old one within its 10 ms wait.
    const auto cancelled_at = std::chrono::steady_clock::now();
    // The next job fails at the catalogue and so asks for no music range, which keeps the count
    // comparable. Its event being the first to arrive shows that the cancelled job sent none.
    server_->set_faults(devserver::Faults{.music = {.catalog_status = 500}});
    put(job("pop", 6));
    EXPECT_EQ(event(), WorkerEvent(Failed{std::string(text::kCatalogUnavailable), 6}));
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 2s);
    EXPECT_EQ(server_->observations().music_ranges.size(), ranges);
}

TEST_F(RadioWorker, StopsWhileWaitingForRoomButNotInsideARequest) {
    ASSERT_NO_FATAL_FAILURE(make_long_track());
    worker();
    Job long_track = job("trap", 5);
    put(long_track);
    ASSERT_EQ(event(30s), WorkerEvent(Playing{"Long", 5, 100.0}));
    while (long_track.pcm.queued() + 4608 < kPcmCapacity)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(stop_worker(*worker_, 500ms));

    // A request the server never answers keeps the thread busy past a short bound.
    server_->set_faults(devserver::Faults{.music = {.silent_catalog = true}});
    // Read before the new job is put, so the wait below can recognise that job's request.
    const std::size_t asked = server_->observations().catalog_requests;
    // The request may take 600 ms, well beyond the 100 ms allowed for stopping, so the stop must
    // run out of time first.
    worker(net_test::ca_file(), 600ms);
    put(job("pop", 6));
    // Without this wait the stop could arrive before the request was sent and succeed.
    ASSERT_TRUE(server_->wait_until(
        [asked](const devserver::Observations& seen) { return seen.catalog_requests > asked; },
        5s));
    const auto before = std::chrono::steady_clock::now();
    // False means the thread was still busy when the bound passed; the call returns all the same
    // instead of waiting for the request.
    EXPECT_FALSE(stop_worker(*worker_, 100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // The left thread ends by itself once its request times out.
    std::this_thread::sleep_for(1500ms);
}

TEST_F(RadioWorker, StopsWithinABoundWhenIdle) {
    worker();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(stop_worker(*worker_, 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    // Clears the handle so that TearDown does not stop the same worker a second time.
    worker_.reset();
}

}  // namespace
}  // namespace kovali::radio
