/*
 * Connects the game's thread to a network thread that runs the connection coroutine on its own
 * event loop. Commands go out through a bounded queue, input through a cell holding the latest
 * sample, and events come back through a mailbox; start creates all three and gives one side to
 * the thread and the other to the Bridge. The thread is detached, so both sides share ownership of
 * what they use, and closing the command queue is how a dropped Bridge signals its end.
 */
#include "kovali/network/bridge.hpp"

#include <pthread.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <system_error>
#include <thread>

#include "command_queue.hpp"
#include "run.hpp"

namespace kovali::network {

namespace {

InputSample zeroed(std::uint64_t epoch) {
    return InputSample{std::chrono::steady_clock::now(), epoch, protocol::ClientInput{}};
}

}  // namespace

std::expected<Bridge, std::string> Bridge::start(ThreadSetup setup) {
    // A connector is required in each case, and with it either a portal or a login reader; a setup
    // with a connector and a portal passes without load_login.
    if (!setup.connector || (!setup.portal && !setup.load_login)) {
        return std::unexpected(
            std::string("The network thread needs a connector and a login reader"));
    }
    auto [sender, receiver] = event_mailbox();
    auto input = std::make_shared<InputCell>(zeroed(0));
    auto io = std::make_shared<boost::asio::io_context>(1);
    auto commands = std::make_shared<CommandQueue>(io->get_executor(), kCommandCapacity);
    try {
        // The lambda owns shared pointers to the loop, the queue and the input cell, as the thread
        // may outlive the Bridge. It is mutable because setup and sender are moved on into run.
        std::thread thread([io, commands, input, setup = std::move(setup),
                            sender = std::move(sender)]() mutable {
            pthread_setname_np(pthread_self(), "network");
            // run receives the queue by reference, kept alive by the lambda's own pointer. When
            // run ends, even by an exception, stop makes io->run return although other tasks may
            // still be pending on the loop.
            boost::asio::co_spawn(*io, run(std::move(setup), std::move(sender), input, *commands),
                                  [io](std::exception_ptr) { io->stop(); });
            io->run();
            // Leaving drops the runtime, cancelling every download still spawned on it.
        });
        thread.detach();
    } catch (const std::system_error& error) {
        // The thread constructor throws when the system refuses a thread; the caller gets that as
        // an error text.
        return std::unexpected(std::string("Cannot start the network thread: ") + error.what());
    }
    return Bridge(io, std::move(commands), std::move(input), std::move(receiver));
}

// The mutex sits behind a pointer because a std::mutex cannot be moved, while a Bridge can.
Bridge::Bridge(std::shared_ptr<void> runtime, std::shared_ptr<CommandQueue> commands,
               std::shared_ptr<InputCell> input, EventReceiver events)
    : runtime_(std::move(runtime)),
      commands_(std::move(commands)),
      input_(std::move(input)),
      events_lock_(std::make_unique<std::mutex>()),
      events_(std::make_unique<EventReceiver>(std::move(events))) {}

Bridge::Bridge(Bridge&&) noexcept = default;
Bridge& Bridge::operator=(Bridge&&) noexcept = default;

Bridge::~Bridge() {
    // A Bridge that was moved from holds a null pointer here and must not close the queue its
    // successor uses.
    if (commands_) {
        commands_->close();
    }
}

bool Bridge::send(Command command) const {
    return commands_->try_send(std::move(command));
}

void Bridge::publish(const protocol::ClientInput& input) const {
    input_->publish(InputSample{std::chrono::steady_clock::now(), input_epoch_, input});
}

void Bridge::set_input_epoch(std::uint64_t epoch) {
    input_epoch_ = epoch;
    // Replaces the last sample at once, so that input held under the old epoch does not linger:
    // going from epoch 3 to 4 leaves a neutral sample marked 4 until the next publish.
    input_->publish(zeroed(epoch));
}

}  // namespace kovali::network
