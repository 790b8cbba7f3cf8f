/*
 * Downloads WAV audio over HTTP and publishes the outcome, sound or error text, as an event.
 * Speech clips and voice chunks go through clip_result, which charges their bytes to a shared
 * AudioBudget; announcements call fetch directly under a limit of their own. AudioDownloads holds
 * each such coroutine behind a semaphore, so its request is not sent until a permit is free.
 */
#include "audio_downloads.hpp"

#include "bootstrap.hpp"
#include "kovali/companion/audio_url.hpp"
#include "kovali/companion/valid_wav.hpp"
#include "mailbox_send.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;

constexpr const char* kSpeechOverBudget = "Speech utterance exceeds audio budget";

// GET with the bearer token, the body within `limit`; the HTTP client's texts on failure.
asio::awaitable<std::expected<http::Bytes, net::Error>> fetch(const AudioSource& source,
                                                              std::string url, std::size_t limit,
                                                              http::Admission admit) {
    http::Request request;
    request.url = std::move(url);
    auto bearer = http::bearer_header(source.bearer);
    if (!bearer) {
        co_return std::unexpected(bearer.error());
    }
    request.headers.push_back(std::move(*bearer));
    auto response = co_await source.client.send(std::move(request));
    if (!response) {
        co_return std::unexpected(response.error());
    }
    // Only 400 to 599 fail here; a body under any other status is read, and the callers' WAV check
    // decides.
    if (response->status() >= 400 && response->status() <= 599) {
        co_return std::unexpected(
            net::Error{net::ErrorKind::transfer, status_error(response->status())});
    }
    co_return co_await http::read_budgeted(std::move(*response), limit, std::move(admit));
}

asio::awaitable<AudioResult> clip_result(const AudioSource& source, const AudioBudget& budget,
                                         const std::string& path) {
    auto url = dialogue::audio_url(source.origin, path);
    if (!url) {
        co_return std::unexpected(std::string("Invalid speech URL"));
    }
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    http::Admission admit = [budget](std::size_t n) { return budget.reserve(n); };
    // Two bounds apply: the limit caps this one body, while admit charges its bytes to the budget
    // shared with the other clips.
    auto body = co_await fetch(source, std::move(*url), kAudioBudgetBytes, std::move(admit));
    if (!body) {
        // An overrun is recognised by the word "budget" in the error text, so rewording that text
        // would change which message is published.
        if (body.error().text.find("budget") != std::string::npos) {
            co_return std::unexpected(std::string(kSpeechOverBudget));
        }
        co_return std::unexpected(std::move(body.error().text));
    }
    if (!dialogue::valid_wav(*body)) {
        co_return std::unexpected(std::string("Invalid speech WAV"));
    }
    co_return std::make_shared<const std::vector<std::uint8_t>>(std::move(*body));
}

}  // namespace

bool AudioBudget::reserve(std::size_t n) const {
    std::size_t seen = reserved_->load();
    for (;;) {
        // Testing n first keeps the subtraction from wrapping. With 8,000,000 bytes taken, 388,608
        // more just fit and 388,609 are refused.
        if (n > kAudioBudgetBytes || seen > kAudioBudgetBytes - n) {
            return false;
        }
        // A failed exchange loads the current count into seen, so the loop tests the limit again
        // before it retries; two clips cannot both take the last bytes.
        if (reserved_->compare_exchange_weak(seen, seen + n)) {
            return true;
        }
    }
}

void AudioDownloads::start(asio::awaitable<void> download) {
    while (tasks_.try_next()) {
        // Reaped: outcomes of finished downloads are not needed.
    }
    // Counts starts, not running downloads, so reaping finished ones above makes no room under
    // this cap.
    if (started_ >= kAudioStartsPerSet) {
        return;
    }
    ++started_;
    // The lambda captures nothing: its closure is gone once start returns, whereas parameters live
    // on in the coroutine frame.
    auto gated = [](rt::Semaphore& permits,
                    asio::awaitable<void> download) -> asio::awaitable<bool> {
        auto permit = co_await permits.acquire();
        if (!permit) {
            co_return false;
        }
        // The download is lazy and first runs here. The permit stays in the frame until it ends,
        // the sending of its event included.
        co_await std::move(download);
        co_return true;
    };
    tasks_.spawn(gated(permits_, std::move(download)));
}

asio::awaitable<void> AudioDownloads::cancel() {
    co_await tasks_.cancel();
    // Reset only after the tasks have ended; bytes they reserved in an AudioBudget stay counted.
    started_ = 0;
}

// Parameters are taken by value because the coroutine may wait long for a permit after its caller
// has moved on. Failures are published too, with the same three numbers as a success.
asio::awaitable<void> speech_clip(AudioSource source, AudioBudget budget, std::string url,
                                  std::uint64_t utterance, std::uint32_t speaker,
                                  std::uint32_t clip) {
    AudioResult result = co_await clip_result(source, budget, url);
    Event event = Event::SpeechClip{std::move(result), utterance, speaker, clip};
    co_await send_event(source.events, std::move(event));
}

asio::awaitable<void> voice_chunk(AudioSource source, AudioBudget budget, std::string url,
                                  std::uint64_t generation, std::uint32_t stream,
                                  std::uint32_t chunk) {
    AudioResult result = co_await clip_result(source, budget, url);
    Event event = Event::VoiceAudio{std::move(result), generation, stream, chunk};
    co_await send_event(source.events, std::move(event));
}

asio::awaitable<void> announcement(AudioSource source, std::string url) {
    // Stands as the result when the URL is refused; each path inside the branch replaces it.
    AudioResult result = std::unexpected(std::string("Invalid announcement URL"));
    if (auto resolved = dialogue::audio_url(source.origin, url)) {
        // Admits every byte, so kAnnouncementBytes alone bounds the body.
        http::Admission every = [](std::size_t) { return true; };
        auto body =
            co_await fetch(source, std::move(*resolved), kAnnouncementBytes, std::move(every));
        if (!body) {
            result = std::unexpected(std::move(body.error().text));
        } else if (!dialogue::valid_wav(*body)) {
            result = std::unexpected(std::string("Invalid announcement WAV"));
        } else {
            result = std::make_shared<const std::vector<std::uint8_t>>(std::move(*body));
        }
    }
    // The event carries the path as it was asked for, not the resolved address; url is moved only
    // now because audio_url reads it above.
    Event event = Event::Announcement{std::move(url), std::move(result)};
    co_await send_event(source.events, std::move(event));
}

}  // namespace kovali::network
