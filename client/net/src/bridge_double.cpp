/*
 * Stands in for the network side of a Bridge, with real queues but no thread, so that a caller can
 * inspect what the game sends and feed it events. The Bridge and the double share the command
 * queue, the input cell and the mailbox; what the game sent is moved from the queue into a record
 * on request. One mutex guards the double's own state, and the methods that take it must not call
 * each other while holding it.
 */
#include "kovali/network/bridge_double.hpp"

#include <boost/asio/io_context.hpp>

#include <mutex>
#include <optional>

#include "command_queue.hpp"

namespace kovali::network {

struct BridgeDouble::State {
    std::shared_ptr<boost::asio::io_context> io;  // never run: nothing waits on the queue
    std::shared_ptr<CommandQueue> commands;
    std::shared_ptr<InputCell> input;
    std::mutex mutex;
    std::optional<EventSender> events;
    std::vector<Command> recorded;
    std::size_t fillers = 0;  // places taken to make the queue refuse
    bool refusing = false;
    std::vector<Event> while_draining;  // handed over once the game takes its next event

    // Called with the mutex held: moves the game's sends out of the queue into `recorded`.
    void collect() {
        // Draining now would record the fillers as commands of the game and make the queue accept
        // again.
        if (refusing) {
            return;  // the queue holds only fillers
        }
        while (std::optional<Command> command = commands->try_receive()) {
            recorded.push_back(std::move(*command));
        }
    }
};

std::pair<Bridge, BridgeDouble> BridgeDouble::make() {
    auto state = std::make_shared<State>();
    auto [sender, receiver] = event_mailbox();
    state->io = std::make_shared<boost::asio::io_context>(1);
    state->commands = std::make_shared<CommandQueue>(state->io->get_executor(), kCommandCapacity);
    state->input = std::make_shared<InputCell>(
        InputSample{std::chrono::steady_clock::now(), 0, protocol::ClientInput{}});
    state->events.emplace(std::move(sender));
    Bridge bridge(state->io, state->commands, state->input, std::move(receiver));
    // A weak pointer, so the hook does not keep the state alive; once the last double is gone it
    // does nothing.
    bridge.taken_ = [weak = std::weak_ptr<State>(state)] {
        const auto held = weak.lock();
        if (!held) {
            return;
        }
        std::vector<Event> arriving;
        {
            std::lock_guard lock(held->mutex);
            // The list is taken under the lock, but the lock is released before delivery, because
            // deliver takes the same non-recursive mutex. Events added after this exchange wait
            // for the next take.
            arriving = std::exchange(held->while_draining, {});
        }
        const BridgeDouble net(held);
        for (Event& event : arriving) {
            net.deliver(std::move(event));
        }
    };
    return {std::move(bridge), BridgeDouble(std::move(state))};
}

std::vector<Command> BridgeDouble::take_sent() const {
    std::lock_guard lock(state_->mutex);
    state_->collect();
    return std::exchange(state_->recorded, {});
}

void BridgeDouble::refuse(bool refusing) const {
    std::lock_guard lock(state_->mutex);
    // Repeating the current setting must change nothing: a second refuse(true) would otherwise
    // lose track of which entries are real.
    if (refusing == state_->refusing) {
        return;
    }
    if (refusing) {
        // The game's own sends are recorded first, so that the queue then holds only fillers. The
        // flag is still false here, as collect needs, and is set at the end.
        state_->collect();
        // Fills whatever room there is and counts it, so that switching back removes exactly as
        // many entries: 5 accepted fillers mean 5 receives.
        while (state_->commands->try_send(Command{})) {
            ++state_->fillers;
        }
    } else {
        for (; state_->fillers > 0; --state_->fillers) {
            state_->commands->try_receive();
        }
    }
    state_->refusing = refusing;
}

bool BridgeDouble::deliver(Event event) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->events) {
        return false;
    }
    const EventSender& sender = *state_->events;
    using Prepared = snapshot_mailbox::Prepared<Event>;
    // prepare may settle the event by itself, and then its kind alone decides the answer. Only
    // needs_place goes on to reserve a place, and a full mailbox gives false at once where waiting
    // would block the caller.
    Prepared prepared = sender.prepare(std::move(event));
    if (prepared.kind != Prepared::Kind::needs_place) {
        return prepared.kind == Prepared::Kind::done;
    }
    auto place = sender.try_reserve();
    if (!place) {
        return false;
    }
    return sender.publish_reliable(std::move(*place), std::move(*prepared.item)).has_value();
}

void BridgeDouble::deliver_while_draining(Event event) const {
    std::lock_guard lock(state_->mutex);
    state_->while_draining.push_back(std::move(event));
}

void BridgeDouble::reconnect() const {
    std::lock_guard lock(state_->mutex);
    if (state_->events) {
        // Built as a separate value because emplace destroys the current sender before it
        // constructs the new one.
        EventSender next = state_->events->new_generation();
        state_->events.emplace(std::move(next));
    }
}

void BridgeDouble::disconnect() const {
    std::lock_guard lock(state_->mutex);
    // Sends still queued are recorded before the queue closes, so take_sent can return them
    // afterwards. With the sender gone, deliver returns false and reconnect has no effect.
    state_->collect();
    state_->commands->close();
    state_->events.reset();
}

InputSample BridgeDouble::input() const {
    return state_->input->read();
}

std::uint64_t BridgeDouble::input_version() const {
    return state_->input->version();
}

}  // namespace kovali::network
