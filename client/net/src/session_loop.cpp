/*
 * Runs one connection as a single coroutine that takes items off one wake channel and handles each
 * to its end before taking the next. Three pump tasks feed it ticks, commands and frames, while
 * chunk and avatar results arrive over the same channel. A handler returns nothing to go on, or a
 * text that ends the session and becomes its result. Since handlers run one after another, the
 * snapshot time, the speech set and the voice streams are never changed by two of them at once.
 */
#include "session_loop.hpp"

#include "voice_table.hpp"

#include <boost/asio/experimental/channel.hpp>

#include <boost/asio/detached.hpp>

#include <fmt/core.h>

#include <cstdio>
#include <map>
#include <set>
#include <variant>

#include "audio_downloads.hpp"
#include "avatar_queue.hpp"
#include "chunk_downloads.hpp"
#include "connector.hpp"
#include "kovali/network/command_message.hpp"
#include "mailbox_send.hpp"
#include "session_input.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;
// Awaits with this token yield the error code as a value instead of throwing, so a closed channel
// is an ordinary result.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What woke the loop. Every source runs as its own task that hands its next item over a
// rendezvous channel, so no source is ever cancelled with a value in hand, and waiting senders
// are served in arrival order: no source starves the others.
struct TickDue {};
struct CommandIn {
    std::optional<Command> command;  // nothing: the queue has closed
};
struct FrameIn {
    std::expected<ws::Frame, net::Error> frame;
};
struct ChunkDone {
    ChunkRequest request;
    ChunkResult result;
};
struct AvatarDone {
    AvatarResult result;
};
using Wake = std::variant<std::monostate, TickDue, CommandIn, FrameIn, ChunkDone, AvatarDone>;
using WakeChannel = asio::experimental::channel<void(boost::system::error_code, Wake)>;

// False when the send fails, as it does on a closed channel, which tells a pump to stop. The
// channel has no buffer, so a send completes only when the loop takes the item, and a pump holds
// at most one.
asio::awaitable<bool> hand_over(WakeChannel& wake, Wake item) {
    auto [ec] = co_await wake.async_send({}, std::move(item), use_tuple);
    co_return !ec;
}

asio::awaitable<bool> pump_ticks(std::shared_ptr<WakeChannel> wake, const rt::Clock& clock) {
    rt::Ticker ticker(co_await asio::this_coro::executor, clock);
    // The ticker is not asked again until the loop has taken the last tick, so a slow handler
    // makes ticks drop out rather than pile up.
    while (co_await ticker.tick()) {
        // Built as a local, not as a temporary inside the co_await, which g++ 12 would destroy
        // twice.
        Wake due = TickDue{};
        if (!co_await hand_over(*wake, std::move(due))) {
            break;
        }
    }
    co_return true;
}

asio::awaitable<bool> pump_commands(std::shared_ptr<WakeChannel> wake, CommandQueue& commands) {
    for (;;) {
        auto command = co_await commands.receive();
        // The session ends on these: nothing more is taken from the queue for it.
        bool last = !command || std::holds_alternative<Command::Reconnect>(command->kind);
        // `last` is settled before this move empties `command`. The ending item is still handed
        // over, because the loop ends only on seeing it.
        Wake in = CommandIn{std::move(command)};
        if (!co_await hand_over(*wake, std::move(in)) || last) {
            co_return true;
        }
    }
}

asio::awaitable<bool> pump_frames(std::shared_ptr<WakeChannel> wake,
                                  std::shared_ptr<ws::Socket> socket) {
    for (;;) {
        auto frame = co_await socket->next();
        // A failed read is the last item; the loop turns its error into the end text.
        bool last = !frame;
        Wake in = FrameIn{std::move(frame)};
        if (!co_await hand_over(*wake, std::move(in)) || last) {
            co_return true;
        }
    }
}

// The setup is kept by reference and must outlive the loop, yet its socket is moved out, so one
// setup serves one loop. The pumps and result callbacks share ownership of the channel, so a task
// still winding down after the loop is destroyed finds it alive.
class Loop {
  public:
    explicit Loop(SessionSetup& s)
        : s_(s),
          socket_(std::make_shared<ws::Socket>(std::move(s.socket))),
          wake_(std::make_shared<WakeChannel>(s.executor, 0)),
          pumps_(s.executor),
          audio_{s.events, s.origin, s.bearer, s.client},
          speech_(std::make_unique<AudioDownloads>(s.executor)),
          chunks_(
              s.executor, s.client,
              [wake = wake_](ChunkRequest request, ChunkResult result) -> asio::awaitable<void> {
                  Wake done = ChunkDone{std::move(request), std::move(result)};
                  co_await hand_over(*wake, std::move(done));
              }) {}

    // Sends begun after this fail, so a download that finishes late does not wait for a receiver
    // that is gone.
    ~Loop() { wake_->close(); }

    asio::awaitable<std::string> run() {
        // The time-out counts from here, so a server that never sends a first world update is
        // caught too.
        last_snapshot_ = s_.clock.now();
        pumps_.spawn(pump_ticks(wake_, s_.clock));
        pumps_.spawn(pump_commands(wake_, s_.commands));
        pumps_.spawn(pump_frames(wake_, socket_));
        if (s_.find_avatars) {
            avatars_ = std::make_unique<AvatarQueue>(
                s_.executor, s_.client, s_.origin, s_.pool,
                [wake = wake_](AvatarResult result) -> asio::awaitable<void> {
                    Wake done = AvatarDone{std::move(result)};
                    co_await hand_over(*wake, std::move(done));
                });
            for (const auto& id : s_.avatar_hashes) {
                avatars_->queue(id);
            }
        }
        for (;;) {
            auto [ec, wake] = co_await wake_->async_receive(use_tuple);
            if (ec) {
                co_return std::string(kConnectionRestarted);
            }
            // Handlers take their item by value, so it lives in the handler's own coroutine frame
            // across every wait.
            std::optional<std::string> end =
                co_await std::visit([&](auto& item) { return handle(std::move(item)); }, wake);
            if (end) {
                co_return std::move(*end);
            }
        }
    }

  private:
    using Step = asio::awaitable<std::optional<std::string>>;

    // Publishes one event; time spent waiting for the game does not count towards the
    // snapshot time-out.
    asio::awaitable<std::optional<std::string>> publish(Event event) {
        auto before = s_.clock.now();
        auto sent = co_await send_event(s_.events, std::move(event));
        // With the last snapshot at 10 s and a publish that waits from 11 s to 14 s, this moves
        // the snapshot to 13 s, so its age at 14 s is 1 s instead of 4 s.
        last_snapshot_ += s_.clock.now() - before;
        if (!sent) {
            co_return std::string("the game has closed its event mailbox");
        }
        co_return std::nullopt;
    }

    // The frame is taken by value so that its bytes stay alive until the socket is done with them.
    asio::awaitable<std::optional<std::string>> send(std::vector<std::uint8_t> frame) {
        auto sent = co_await socket_->send(frame, s_.send_deadline);
        if (!sent) {
            co_return std::move(sent.error().text);
        }
        co_return std::nullopt;
    }

    // Visiting must cover every alternative of `Wake`; the pumps and callbacks here do not send
    // the empty one.
    Step handle(std::monostate) { co_return std::nullopt; }

    Step handle(TickDue) {
        // Checked on ticks because they come even when the server is silent. Messages other than
        // world updates do not renew the time, so a server that sends only those still times out.
        if (s_.clock.now() - last_snapshot_ >= s_.snapshot_timeout) {
            co_return std::string(kSnapshotTimeout);
        }
        protocol::ClientMessage message;
        // The mailbox generation serves as the session epoch, so a sample recorded for another
        // connection goes out as default input.
        message.payload = connection_input(s_.input->read(), s_.events.generation(), ready_,
                                           std::chrono::steady_clock::now());
        auto frame = message.encode_to_vec();
        co_return co_await send(std::move(frame));
    }

    Step handle(CommandIn in) {
        if (!in.command || std::holds_alternative<Command::Reconnect>(in.command->kind)) {
            // The top-level loop reconnects on exactly this text without waiting for another F5,
            // so the wording must stay shared.
            co_return std::string(kConnectionRestarted);
        }
        Command& command = *in.command;
        if (auto* request = std::get_if<Command::RequestChunk>(&command.kind)) {
            if (!chunks_.start(s_.origin, request->request, s_.atlas, s_.catalog)) {
                // A request that was not started is answered with an error result, so the game is
                // not left waiting for its chunk.
                Event refused = Event::Chunk{std::move(request->request),
                                             std::unexpected(std::string(kChunkRefused))};
                co_return co_await publish(std::move(refused));
            }
            co_return std::nullopt;
        }
        if (auto* cancel = std::get_if<Command::CancelChunk>(&command.kind)) {
            chunks_.cancel(cancel->request);
            co_return std::nullopt;
        }
        if (auto* speech = std::get_if<Command::SpeechAudio>(&command.kind)) {
            start_speech(std::move(*speech));
            co_return std::nullopt;
        }
        if (std::holds_alternative<Command::StopSpeech>(command.kind)) {
            co_await reset_speech();
            co_return std::nullopt;
        }
        if (auto* voice = std::get_if<Command::VoiceChunk>(&command.kind)) {
            co_await start_voice(std::move(*voice));
            co_return std::nullopt;
        }
        if (auto* stop = std::get_if<Command::StopVoices>(&command.kind)) {
            co_await stop_voices(stop->stream);
            co_return std::nullopt;
        }
        if (auto* heard = std::get_if<Command::Announcement>(&command.kind)) {
            // Never cancelled: it publishes its result even after the session has ended.
            asio::co_spawn(s_.executor, announcement(audio_, std::move(heard->url)),
                           asio::detached);
            co_return std::nullopt;
        }
        // Clearing the speech state before sending lets `start_speech` accept whatever utterance
        // number comes next.
        if (resets_speech(command)) {
            co_await reset_speech();
        }

        // There are three outcomes: an error ends the session, an empty value means nothing goes
        // to the server, and a message is encoded and sent.
        auto message = client_message(command);
        if (!message) {
            co_return std::move(message.error());
        }
        if (!*message) {
            co_return std::nullopt;
        }
        auto frame = (*message)->encode_to_vec();
        co_return co_await send(std::move(frame));
    }

    Step handle(FrameIn in) {
        if (!in.frame) {
            if (in.frame.error().kind == net::ErrorKind::closed) {
                co_return std::string(kServerClosed);
            }
            co_return std::move(in.frame.error().text);
        }
        // Text frames are passed over, whereas other data that does not decode ends the session.
        if (in.frame->text) {
            co_return std::nullopt;
        }
        auto decoded = protocol::ServerMessage::decode(in.frame->data);
        if (!decoded) {
            co_return decoded.error().text();
        }
        if (decoded->payload && std::holds_alternative<protocol::WorldUpdate>(*decoded->payload)) {
            // The time is set before the publish below, which then shifts it by its own wait. The
            // first update also opens the gate for real input, which stays open for the rest of
            // the session.
            last_snapshot_ = s_.clock.now();
            ready_ = true;
        }
        // This must read the message before it is moved into the event.
        if (avatars_) {
            discover_avatars(*decoded, *avatars_);
        }
        Event server = Event::Server{std::move(*decoded)};
        co_return co_await publish(std::move(server));
    }

    Step handle(AvatarDone done) {
        // The result came through the wake channel; the copy kept by the queue is not needed.
        avatars_->results().try_next();
        // A failed avatar is only logged, and the session goes on.
        if (!done.result) {
            fmt::print("CUSTOM_AVATAR_WARNING {}; using the default avatar\n", done.result.error());
            std::fflush(stdout);
            co_return std::nullopt;
        }
        Event avatar = Event::CustomAvatar{std::move(*done.result)};
        co_return co_await publish(std::move(avatar));
    }

    Step handle(ChunkDone done) {
        // This needs the request whole, so it comes before the move below.
        chunks_.finished(done.request);
        Event chunk = Event::Chunk{std::move(done.request), std::move(done.result)};
        co_return co_await publish(std::move(chunk));
    }

    static bool resets_speech(const Command& command) {
        if (std::holds_alternative<Command::NpcSay>(command.kind)) {
            return true;
        }
        // The value is free-form JSON, so its shape is checked step by step: a non-object, a
        // missing action or an action that is not a string means no reset.
        const auto* muse = std::get_if<Command::Muse>(&command.kind);
        if (!muse || !muse->value.is_object()) {
            return false;
        }
        auto action = muse->value.find("action");
        return action != muse->value.end() && action->is_string() &&
               (*action == "chat" || *action == "observe");
    }

    // Clips of one utterance share one budget; each clip number once, below 128.
    void start_speech(Command::SpeechAudio speech) {
        // The first clip after a reset fixes the utterance. After clip 0 of utterance 7, another
        // clip 0 or any clip of utterance 8 is dropped, while clip 1 of utterance 7 starts.
        if (speech.clip >= kAudioStartsPerSet || (utterance_ && *utterance_ != speech.utterance) ||
            clips_.contains(speech.clip)) {
            return;
        }
        utterance_ = speech.utterance;
        clips_.insert(speech.clip);
        speech_->start(speech_clip(audio_, speech_budget_, std::move(speech.url), speech.utterance,
                                   speech.speaker, speech.clip));
    }

    asio::awaitable<void> reset_speech() {
        // The old downloads are cancelled and awaited before the budget and clip numbers are
        // renewed for the next utterance.
        co_await speech_->cancel();
        speech_budget_ = AudioBudget();
        utterance_.reset();
        clips_.clear();
    }

    struct VoiceStream {
        std::unique_ptr<AudioDownloads> downloads;
        AudioBudget budget;
    };

    asio::awaitable<void> start_voice(Command::VoiceChunk voice) {
        if (voice.chunk >= kAudioStartsPerSet) {
            co_return;
        }
        const VoiceTable::Admission admission = voice_table_.admit(voice.stream, voice.generation);
        if (!admission.taken) {
            co_return;
        }
        // Displaced streams end before the fresh one is stored. Were the admitted number among
        // them, the other order would erase the new entry and `at` below would throw.
        for (std::uint32_t stream : admission.cancelled) {
            co_await end_voice(stream);
        }
        if (admission.fresh) {
            voices_.insert_or_assign(
                voice.stream,
                VoiceStream{std::make_unique<AudioDownloads>(s_.executor), AudioBudget()});
        }
        // A stream taken as not fresh must already have an entry here, so the table and the map
        // have to agree.
        VoiceStream& stream = voices_.at(voice.stream);
        stream.downloads->start(voice_chunk(audio_, stream.budget, std::move(voice.url),
                                            voice.generation, voice.stream, voice.chunk));
    }

    asio::awaitable<void> stop_voices(std::optional<std::uint32_t> stream) {
        for (std::uint32_t stopped : voice_table_.stop(stream)) {
            co_await end_voice(stopped);
        }
    }

    asio::awaitable<void> end_voice(std::uint32_t stream) {
        if (auto it = voices_.find(stream); it != voices_.end()) {
            co_await it->second.downloads->cancel();
            // Erasing by number holds even if the entry went away during the wait, when `it` would
            // no longer be valid.
            voices_.erase(stream);
        }
    }

    SessionSetup& s_;

    std::shared_ptr<ws::Socket> socket_;
    // Members are initialised in declaration order, and the callback given to `chunks_` copies
    // this pointer, so it must stay declared above `chunks_`.
    std::shared_ptr<WakeChannel> wake_;
    rt::TaskSet<bool> pumps_;
    AudioSource audio_;
    std::unique_ptr<AudioDownloads> speech_;
    AudioBudget speech_budget_;
    std::optional<std::uint64_t> utterance_;
    std::set<std::uint32_t> clips_;
    // Decides which streams are admitted, while `voices_` holds their downloads; whatever it
    // reports as cancelled or stopped must also leave the map.
    VoiceTable voice_table_;
    std::map<std::uint32_t, VoiceStream> voices_;
    ChunkDownloads chunks_;
    std::unique_ptr<AvatarQueue> avatars_;  // only when avatars are looked for
    rt::SteadyTime last_snapshot_;
    bool ready_ = false;
};

}  // namespace

// The loop lives in this coroutine's frame, so however the coroutine ends, the channel is closed
// and the pumps are aborted with it.
asio::awaitable<std::string> session_loop(SessionSetup& setup) {
    Loop loop(setup);
    co_return co_await loop.run();
}

}  // namespace kovali::network
