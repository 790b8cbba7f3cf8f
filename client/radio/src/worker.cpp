/*
 * Runs the radio's background thread, which turns one job at a time into decoded samples. A job
 * waits in a shared slot; the thread takes it, fetches the catalog over HTTP, picks a track, opens
 * it through a range reader and pushes decoded blocks into the job's own sample buffer. Titles and
 * failures go back through the event channel, stamped with the job's generation so that a late
 * event can be told from a current one. Cancelling the buffer ends one job, while the stop flag
 * ends the whole thread.
 */
#include "kovali/radio/worker.hpp"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <system_error>
#include <thread>

#include <engine/audio/mp3_stream.hpp>

#include "kovali/network/blocking_http.hpp"
#include "kovali/radio/catalog.hpp"
#include "kovali/radio/range_reader.hpp"

namespace kovali::radio {

void EventChannel::send(WorkerEvent event) {
    std::lock_guard guard(lock);
    events.push_back(std::move(event));
}

// Takes the whole backlog in sending order under one lock, so an event sent meanwhile waits for
// the next call. The clear is needed because moving from the elements leaves them in the queue.
std::vector<WorkerEvent> EventChannel::drain() {
    std::lock_guard guard(lock);
    std::vector<WorkerEvent> out(std::make_move_iterator(events.begin()),
                                 std::make_move_iterator(events.end()));
    events.clear();
    return out;
}

// Owns the running thread and the means to end it. The flag is shared with the thread, which may
// outlive this object after a detach.
struct WorkerThread {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
    std::future<void> ended;

    // The last holder is gone: the thread ends after its current step.
    ~WorkerThread() {
        stop->store(true);
        // Not joinable means the thread never started, or stop_worker has already joined or
        // detached it.
        if (!thread.joinable())
            return;
        // std::thread has no timed join, so the future bounds the wait. One of the two branches
        // must run, because destroying a joinable std::thread terminates the process.
        if (ended.wait_for(std::chrono::milliseconds(250)) == std::future_status::ready)
            thread.join();
        else
            thread.detach();
    }
};

namespace {

// The slot is polled, so a new job can wait about this long before an idle thread sees it.
constexpr auto kIdlePoll = std::chrono::milliseconds(50);
constexpr auto kBackPressure = std::chrono::milliseconds(10);

// The range reader as the decoder's byte source. It remembers that a read failed, so that a
// decoder error is told apart from a broken transfer.
class RangeSource final : public engine::audio::ByteSource {
  public:
    // Only a reference is kept, so the reader must outlive the decoder stream that owns this
    // source. It does: play holds the reader while decode runs.
    explicit RangeSource(RangeReader& reader) : reader_(reader) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
        auto got = reader_.read(out);
        if (!got)
            failed_ = true;
        return got;
    }
    std::expected<void, std::string> seek(std::uint64_t offset) override {
        auto moved = reader_.seek(offset);
        if (!moved)
            failed_ = true;
        return moved;
    }
    std::uint64_t position() const override { return reader_.position(); }
    std::optional<std::uint64_t> length() const override { return reader_.length(); }
    bool failed() const { return failed_; }

  private:
    RangeReader& reader_;
    bool failed_ = false;
};

// Ends a job: with a message unless its buffer was already cancelled (nobody waits for it).
struct Outcome {
    // Empty when the track played out or the job was cancelled or stopped. The text must outlive
    // play, because run copies it only after play has returned and its locals are gone.
    std::optional<std::string_view> failure;
};

class Thread {
  public:
    Thread(WorkerSettings settings, std::shared_ptr<JobSlot> jobs,
           std::shared_ptr<EventChannel> events, std::shared_ptr<std::atomic<bool>> stop)
        : settings_(std::move(settings)),
          jobs_(std::move(jobs)),
          events_(std::move(events)),
          stop_(std::move(stop)) {}

    void run() {
        // Done on the worker thread and only once, so a setup failure is kept and answers each
        // later job.
        set_up();
        while (!stop_->load()) {
            std::optional<Job> job;
            {
                std::lock_guard guard(jobs_->lock);
                // Swapping with an empty optional takes the job and clears the slot in one step,
                // and the lock is released before any network work starts.
                job.swap(jobs_->job);
            }
            if (!job) {
                std::this_thread::sleep_for(kIdlePoll);
                continue;
            }
            // A job cancelled while it waited costs no request.
            if (job->pcm.cancelled())
                continue;
            // The buffer may be cancelled while play runs, for example when the listener changes
            // station. The failure is then of no interest and is dropped.
            if (auto failure = play(*job).failure; failure && !job->pcm.cancelled()) {
                job->pcm.cancel();
                events_->send(Failed{std::string(*failure), job->generation});
            }
        }
    }

  private:
    void set_up() {
        auto client =
            network::BlockingHttp::make(settings_.request_timeout, settings_.ca_certificate);
        if (client) {
            client_.emplace(std::move(*client));
        } else {
            setup_failure_ = client.error() == network::BlockingSetupError::certificate
                                 ? text::kCaUnavailable
                                 : text::kHttpUnavailable;
        }
        origin_ = std::string(trim_origin(settings_.origin));
    }

    // Each step has its own failure text and the first failure ends the job. The catalog is
    // fetched anew for each job, so nothing carries over from the previous track.
    Outcome play(const Job& job) {
        if (setup_failure_)
            return {setup_failure_};
        auto catalog = fetch_catalog();
        if (!catalog)
            return {catalog.error()};
        auto track = catalog->pick(job.station, job.track_index);
        if (!track)
            return {text::kNoTrack};
        auto url = catalog->audio_url(origin_, track->sha256);
        // Returns one of two constants, so the view does not depend on the local url.
        if (!url)
            return {url.error() == kInvalidHash ? kInvalidHash : kInvalidAudioBase};

        RangeReader reader(*url, fetch(), job.pcm);
        // A failure before the first bytes arrive means the audio is unavailable; a failed read
        // later, in decode, counts as an interrupted stream.
        if (!reader.fill())
            return {text::kAudioUnavailable};
        return decode(job, *track, reader);
    }

    std::expected<Catalog, std::string_view> fetch_catalog() {
        auto response = client_->get(origin_ + "/music/catalog", std::nullopt, kCatalogLimit);
        if (!response)
            return std::unexpected(text::kConnection);
        // Only 400 to 599 is refused by status; other codes go on to the body and the parser.
        if (response->status >= 400 && response->status <= 599)
            return std::unexpected(text::kCatalogUnavailable);
        if (!response->body) {
            return std::unexpected(response->body.error().kind == net::ErrorKind::overflow
                                       ? text::kCatalogTooLarge
                                       : text::kCatalogInterrupted);
        }
        auto catalog = read_catalog(std::span<const std::uint8_t>(*response->body));
        if (!catalog)
            return std::unexpected(text::kCatalogInvalid);
        return std::move(*catalog);
    }

    // The callable holds this object's address, so it must not outlive it. The reader that uses it
    // is local to play.
    RangeFetch fetch() const {
        return [this](std::string_view url, std::string_view range,
                      std::size_t limit) -> std::expected<RangeResponse, std::string> {
            auto response = client_->get(url, range, limit);
            if (!response)
                return std::unexpected(response.error().text);
            // A broken body is an error only for a 206, where the bytes are wanted. With another
            // status the response is passed on with an empty body, so the reader can still judge
            // the status.
            if (!response->body && response->status == 206)
                return std::unexpected(response->body.error().text);
            RangeResponse out{response->status, std::move(response->content_range), {}};
            if (response->body)
                out.body = std::move(*response->body);
            return out;
        };
    }

    // Decoder steps on libmpg123 (through engine::audio::Mp3Stream): opening the stream and
    // reading the first frame's format is the probe ("Radio format is invalid"); an MP3 stream
    // always has its one track, so "Radio track has no audio" and "Radio decoder unavailable"
    // have no cause of their own there. The format is the file's own (no conversion), so 48 kHz
    // or mono reaches the format check. Resync is off: a damaged frame fails the decode.
    Outcome decode(const Job& job, const Track& track, RangeReader& reader) {
        auto source = std::make_unique<RangeSource>(reader);
        // Taken before the move, because the stream owns the source afterwards. Moving the pointer
        // leaves the object in place, so the reference holds while the stream lives.
        RangeSource& bytes = *source;
        auto stream = engine::audio::Mp3Stream::open(
            std::move(source), engine::audio::Mp3Options{.resync = false, .peek_end = false});
        if (!stream)
            return {text::kFormatInvalid};
        // Zero, negative and NaN starts skip the seek and play from the beginning.
        if (job.start_seconds > 0.0) {
            const double whole = std::floor(job.start_seconds);
            const double fraction = job.start_seconds - whole;
            const std::uint64_t rate = stream->format().sample_rate;
            // Converting a double beyond the integer's range is undefined, so values near 2^64
            // (about 1.845e19) and infinity are clamped first. The clamped value then trips the
            // overflow test.
            const std::uint64_t seconds = whole >= 1.8e19
                                              ? std::numeric_limits<std::uint64_t>::max()
                                              : static_cast<std::uint64_t>(whole);
            const bool overflow =
                rate != 0 && seconds > std::numeric_limits<std::uint64_t>::max() / rate;
            // Whole seconds and fraction are scaled separately, which keeps the whole part exact.
            // At 44100 Hz, 65.5 seconds gives 65 * 44100 + 22050 = 2888550.
            if (overflow ||
                !stream->seek(seconds * rate + static_cast<std::uint64_t>(fraction * rate)))
                return {text::kSeekFailed};
        }
        // Sent only after the open and the seek succeeded, so a failure in either is reported
        // without a title first.
        events_->send(Playing{track.title, job.generation, track.duration_seconds});
        while (true) {
            if (job.pcm.cancelled() || stop_->load())
                return {};
            auto block = stream->next_block();
            if (!block)
                return {bytes.failed() ? text::kStreamInterrupted : text::kDecodeFailed};
            // A good result with no block inside is the end of the track. Finishing the buffer,
            // unlike cancelling it, marks a normal end.
            if (!*block) {
                job.pcm.finish();
                return {};
            }
            const engine::audio::PcmBlock& pcm = **block;
            if (pcm.format.sample_rate != kSampleRate || pcm.format.channels != kChannels)
                return {text::kSampleFormat};
            SampleBlock samples = std::move((*block)->samples);
            // A full buffer hands the block back, and it is offered again after a short sleep, so
            // no samples are lost. Cancel and stop are checked on each round, since a buffer that
            // nobody empties would otherwise hold the thread here.
            while (auto refused = job.pcm.push(std::move(samples))) {
                if (job.pcm.cancelled() || stop_->load())
                    return {};
                samples = std::move(*refused);
                std::this_thread::sleep_for(kBackPressure);
            }
        }
    }

    WorkerSettings settings_;
    std::shared_ptr<JobSlot> jobs_;
    std::shared_ptr<EventChannel> events_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::optional<network::BlockingHttp> client_;
    std::optional<std::string_view> setup_failure_;
    std::string origin_;
};

}  // namespace

// The thread gets the slot, the channel and the stop flag, but not the WorkerThread itself. If it
// held that too, the last holder could never go away and the destructor would not run.
Worker start_worker(WorkerSettings settings, const std::function<void(const std::string&)>& fatal) {
    Worker worker{std::make_shared<JobSlot>(), std::make_shared<EventChannel>(),
                  std::make_shared<WorkerThread>()};
    std::promise<void> ended;
    // The future must be taken before the promise moves into the thread's lambda.
    worker.thread->ended = ended.get_future();
    try {
        worker.thread->thread = std::thread(
            [body = Thread(std::move(settings), worker.jobs, worker.events, worker.thread->stop),
             ended = std::move(ended)]() mutable {
                pthread_setname_np(pthread_self(), "city-radio");
                body.run();
                // Comes last, so once the future is ready a join has almost nothing left to wait
                // for.
                ended.set_value();
            });
    } catch (const std::system_error& error) {
        fatal(std::string("Radio worker thread: ") + error.what());
    }
    return worker;
}

// Returns true when no thread is left running, and false when the bound passed and the thread was
// detached. After either outcome the thread is no longer joinable, so a second call returns true
// at once.
bool stop_worker(Worker& worker, std::chrono::milliseconds bound) {
    if (!worker.thread || !worker.thread->thread.joinable())
        return true;
    worker.thread->stop->store(true);
    if (worker.thread->ended.wait_for(bound) != std::future_status::ready) {
        // Still inside a request or the decoder: it must not meet static teardown.
        worker.thread->thread.detach();
        return false;
    }
    worker.thread->thread.join();
    return true;
}

}  // namespace kovali::radio
