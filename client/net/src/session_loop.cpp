#include "session_loop.hpp"

#include <boost/asio/experimental/channel.hpp>

#include <variant>

#include "chunk_downloads.hpp"
#include "connector.hpp"
#include "kovali/network/command_message.hpp"
#include "mailbox_send.hpp"
#include "session_input.hpp"

namespace kovali::network {
namespace {

namespace asio = boost::asio;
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
using Wake = std::variant<std::monostate, TickDue, CommandIn, FrameIn, ChunkDone>;
using WakeChannel = asio::experimental::channel<void(boost::system::error_code, Wake)>;

asio::awaitable<bool> hand_over(WakeChannel& wake, Wake item) {
    auto [ec] = co_await wake.async_send({}, std::move(item), use_tuple);
    co_return !ec;
}

asio::awaitable<bool> pump_ticks(std::shared_ptr<WakeChannel> wake, const rt::Clock& clock) {
    rt::Ticker ticker(co_await asio::this_coro::executor, clock);
    while (co_await ticker.tick()) {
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
        bool last = !frame;
        Wake in = FrameIn{std::move(frame)};
        if (!co_await hand_over(*wake, std::move(in)) || last) {
            co_return true;
        }
    }
}

class Loop {
  public:
    explicit Loop(SessionSetup& s)
        : s_(s),
          socket_(std::make_shared<ws::Socket>(std::move(s.socket))),
          wake_(std::make_shared<WakeChannel>(s.executor, 0)),
          pumps_(s.executor),
          chunks_(
              s.executor, s.client,
              [wake = wake_](ChunkRequest request, ChunkResult result) -> asio::awaitable<void> {
                  Wake done = ChunkDone{std::move(request), std::move(result)};
                  co_await hand_over(*wake, std::move(done));
              }) {}

    ~Loop() { wake_->close(); }

    asio::awaitable<std::string> run() {
        last_snapshot_ = s_.clock.now();
        pumps_.spawn(pump_ticks(wake_, s_.clock));
        pumps_.spawn(pump_commands(wake_, s_.commands));
        pumps_.spawn(pump_frames(wake_, socket_));
        for (;;) {
            auto [ec, wake] = co_await wake_->async_receive(use_tuple);
            if (ec) {
                co_return std::string(kConnectionRestarted);
            }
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
        last_snapshot_ += s_.clock.now() - before;
        if (!sent) {
            co_return std::string("the game has closed its event mailbox");
        }
        co_return std::nullopt;
    }

    asio::awaitable<std::optional<std::string>> send(std::vector<std::uint8_t> frame) {
        auto sent = co_await socket_->send(frame, s_.send_deadline);
        if (!sent) {
            co_return std::move(sent.error().text);
        }
        co_return std::nullopt;
    }

    Step handle(std::monostate) { co_return std::nullopt; }

    Step handle(TickDue) {
        if (s_.clock.now() - last_snapshot_ >= s_.snapshot_timeout) {
            co_return std::string(kSnapshotTimeout);
        }
        protocol::ClientMessage message;
        message.payload = connection_input(s_.input->read(), s_.events.generation(), ready_,
                                           std::chrono::steady_clock::now());
        co_return co_await send(message.encode_to_vec());
    }

    Step handle(CommandIn in) {
        if (!in.command || std::holds_alternative<Command::Reconnect>(in.command->kind)) {
            co_return std::string(kConnectionRestarted);
        }
        Command& command = *in.command;
        if (auto* request = std::get_if<Command::RequestChunk>(&command.kind)) {
            if (!chunks_.start(s_.origin, request->request, s_.atlas, s_.catalog)) {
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
        auto message = client_message(command);
        if (!message) {
            co_return std::move(message.error());
        }
        if (!*message) {
            co_return std::nullopt;
        }
        co_return co_await send((*message)->encode_to_vec());
    }

    Step handle(FrameIn in) {
        if (!in.frame) {
            if (in.frame.error().kind == net::ErrorKind::closed) {
                co_return std::string(kServerClosed);
            }
            co_return std::move(in.frame.error().text);
        }
        if (in.frame->text) {
            co_return std::nullopt;
        }
        auto decoded = protocol::ServerMessage::decode(in.frame->data);
        if (!decoded) {
            co_return decoded.error().text();
        }
        if (decoded->payload && std::holds_alternative<protocol::WorldUpdate>(*decoded->payload)) {
            last_snapshot_ = s_.clock.now();
            ready_ = true;
        }
        Event server = Event::Server{std::move(*decoded)};
        co_return co_await publish(std::move(server));
    }

    Step handle(ChunkDone done) {
        chunks_.finished(done.request);
        Event chunk = Event::Chunk{std::move(done.request), std::move(done.result)};
        co_return co_await publish(std::move(chunk));
    }

    SessionSetup& s_;
    std::shared_ptr<ws::Socket> socket_;
    std::shared_ptr<WakeChannel> wake_;
    rt::TaskSet<bool> pumps_;
    ChunkDownloads chunks_;
    rt::SteadyTime last_snapshot_;
    bool ready_ = false;
};

}  // namespace

asio::awaitable<std::string> session_loop(SessionSetup& setup) {
    Loop loop(setup);
    co_return co_await loop.run();
}

}  // namespace kovali::network
