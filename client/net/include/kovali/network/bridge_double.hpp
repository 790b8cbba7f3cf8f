#pragma once

// A `Bridge` without a network thread, for the tests of features that send commands or read
// events. The game side is a real `Bridge` over the real bounded queue (136 places); the test
// side records what was sent, can make the queue refuse as a full one does, delivers events
// for the next drain and can end the connection.
//
//   auto [bridge, net] = kovali::network::BridgeDouble::make();
//   app.world().insert_resource(std::move(bridge));
//   app.update();
//   auto says = net.take_sent<kovali::network::Command::Say>();

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "kovali/network/bridge.hpp"
#include "kovali/network/command.hpp"
#include "kovali/network/event.hpp"
#include "kovali/network/input_cell.hpp"

namespace kovali::network {

class BridgeDouble {
  public:
    // The game's side and a handle to the test's side. Copies of the handle share one state.
    static std::pair<Bridge, BridgeDouble> make();

    // Every command sent since the last take, in order.
    std::vector<Command> take_sent() const;
    // The sent commands of one kind, in order; commands of other kinds are dropped too.
    template <class T>
    std::vector<T> take_sent() const {
        std::vector<T> out;
        for (Command& command : take_sent()) {
            if (T* value = std::get_if<T>(&command.kind)) {
                out.push_back(std::move(*value));
            }
        }
        return out;
    }

    // While refusing, every send fails as it does on a full queue and nothing is recorded.
    // What was sent before stays recorded.
    void refuse(bool refusing) const;

    // Queues an event for the game's next drain; false when the 64 places are taken by
    // events the game has not drained.
    bool deliver(Event event) const;

    // Queues an event that arrives while the game drains: it enters the mailbox right after the
    // game has taken the next event, so that the same drain may meet it (a snapshot that comes
    // after the one being applied, for example).
    void deliver_while_draining(Event event) const;

    // A new connection after `Event::Disconnected`: snapshots delivered from now on belong to
    // the next mailbox generation (those of the ended one are dropped, as the mailbox does).
    void reconnect() const;

    // The network thread ends: sends fail and the next drain reports the end.
    void disconnect() const;

    // The input the game published last, and how many publishes there were.
    InputSample input() const;
    std::uint64_t input_version() const;

    struct State;

  private:
    explicit BridgeDouble(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace kovali::network
