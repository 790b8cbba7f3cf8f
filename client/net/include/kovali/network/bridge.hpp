#pragma once

// `network::Bridge`: the game's only way to the "network" thread. A bounded command queue (136)
// the game offers to without waiting, the latest-input cell, and the receiving end of the event
// mailbox, drained once per frame without waiting.

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kovali/network/command.hpp"
#include "kovali/network/event_mailbox.hpp"
#include "kovali/network/input_cell.hpp"

namespace kovali::network {

class CommandQueue;
class Connector;  // one connection attempt; made by the session module of this library

inline constexpr std::size_t kCommandCapacity = 136;

// What the network thread needs of the start-up configuration.
struct ThreadSetup {
    bool portal = false;                 // portal mode: no saved test login is read
    std::optional<std::string> session;  // the --session option
    // Reads the saved test login (nothing saved is not an error); used only without a portal.
    std::function<std::expected<std::optional<std::string>, std::string>()> load_login;
    std::shared_ptr<Connector> connector;
};

class Bridge {
  public:
    // Creates the mailbox, the input cell and the command queue, and starts the detached
    // "network" thread. An error means the thread could not be created (a fatal condition).
    static std::expected<Bridge, std::string> start(ThreadSetup setup);

    Bridge(Bridge&&) noexcept;
    Bridge& operator=(Bridge&&) noexcept;
    ~Bridge();  // closes the command queue and the input cell; the thread ends by itself

    // One non-blocking attempt; false when the queue is full or the thread has gone.
    bool send(Command command) const;

    void publish(const protocol::ClientInput& input) const;
    void set_input_epoch(std::uint64_t epoch);
    std::uint64_t input_epoch() const { return input_epoch_; }

    // How many snapshots a newer one replaced before a drain took them.
    std::uint64_t snapshots_replaced() const { return events_->replaced(); }

    // Hands the waiting events to `handle`, in mailbox order, under the receiver's lock: at
    // most `limit` of them, the rest stay queued in order for the next drain. Returns false
    // once every sender is gone (the thread has ended).
    template <class F>
    bool drain(F&& handle, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
        std::lock_guard lock(*events_lock_);
        for (std::size_t taken = 0; taken < limit; ++taken) {
            auto event = events_->try_recv();
            if (!event) {
                return event.error() != snapshot_mailbox::RecvError::disconnected;
            }
            if (taken_) {
                taken_();
            }
            handle(std::move(*event));
        }
        return true;
    }

  private:
    friend class BridgeDouble;  // the test seam: the same Bridge without a thread

    Bridge(std::shared_ptr<void> runtime, std::shared_ptr<CommandQueue> commands,
           std::shared_ptr<InputCell> input, EventReceiver events);

    std::shared_ptr<void> runtime_;  // the thread's runtime, which the queue's executor names
    std::shared_ptr<CommandQueue> commands_;
    std::shared_ptr<InputCell> input_;
    std::unique_ptr<std::mutex> events_lock_;
    std::unique_ptr<EventReceiver> events_;
    std::uint64_t input_epoch_ = 0;
    // Run after each event a drain takes; only the double sets it, to add events as the
    // network thread may while the game drains.
    std::function<void()> taken_;
};

}  // namespace kovali::network
