#pragma once

// One world for every game connection of a devserver. Each login gets a player id of its own,
// the same one again when the login comes back; a second connection of one login replaces the
// first, whose mailbox is then marked replaced. The players' sessions share the world's commons
// (purses and homes, the street, the traffic, the walker). A tick steps every session and the
// commons once and leaves each player's frames in its connection's mailbox: its own snapshot,
// with the other players near it. What a player says or types reaches those in hearing range,
// and a crew forms when two players ask each other, reported as "WORLD_CREW player=<the one who
// answered> with=<the one who asked>". Every list is bounded.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devserver/server.hpp"
#include "game_session.hpp"

namespace devserver {

inline constexpr std::size_t kMaxPlayers = 256;
// The first login is player 1; the later ones count on from here, past the walker's id and the
// city games' bots (2 and up), so that no player ever shares an id with either.
inline constexpr std::uint32_t kFirstGuestId = 101;
inline constexpr std::size_t kMaxLogins = 4096;
// Lines, typing and voice clips reach the players within this ground distance of the speaker.
inline constexpr float kHearingRange = 40.0f;
// A connection this far behind is dropped rather than queued for without end.
inline constexpr std::size_t kMaxQueuedFrames = 1024;
// The latest voice clips, served to those who heard them.
inline constexpr std::size_t kMaxClips = 32;

using Frame = std::vector<std::uint8_t>;

// The frames waiting for one connection: the world's tick fills it, the connection empties it
// and sends what it took with no lock held. Of the snapshots only the newest waits: one the
// connection has not taken yet is replaced by the next, so that a connection held up by its
// peer or by a busy machine catches up at once rather than working through a backlog, and its
// mailbox stays small however long it lags. A tick leaves its update unencoded: the connection
// encodes it as it takes it, on its own thread, so that a crowd's snapshots are encoded on
// every connection thread at once rather than one after another on the ticker's (which, with
// 200 players on a busy machine, took longer than the snapshot period and slowed everyone's
// rate), and a snapshot replaced unread is never encoded.
class Mailbox {
  public:
    struct Taken {
        std::vector<Frame> frames;
        bool replaced = false;    // a newer connection of the same login took the player over
        bool overflowed = false;  // the connection fell too far behind
    };

    // Called (on the world's thread) whenever something arrives.
    void set_wake(std::function<void()> wake);
    // `frames` in order, then the tick's `snapshot` when there is one.
    void put(std::vector<Frame> frames, std::optional<Frame> snapshot = std::nullopt);
    // `frames` in order, then the tick's update as its snapshot, encoded when taken.
    void put(std::vector<Frame> frames, protocol::WorldUpdate update);
    void replace();
    Taken take();

  private:
    void wake(std::unique_lock<std::mutex>& lock);
    // Adds `frames` and, in the place after them, the snapshot to come (replacing one waiting).
    void add(std::vector<Frame>& frames, bool snapshot);

    std::mutex mutex_;
    std::deque<Frame> frames_;
    std::optional<std::size_t> snapshot_at_;       // the waiting snapshot's place in `frames_`
    std::optional<protocol::WorldUpdate> update_;  // the waiting snapshot, not yet encoded
    bool replaced_ = false;
    bool overflowed_ = false;
    std::function<void()> wake_;
};

class SharedWorld {
  public:
    explicit SharedWorld(const Options& options, std::chrono::steady_clock::time_point started =
                                                     std::chrono::steady_clock::now());

    struct Entry {
        std::uint32_t player = 0;
        std::uint64_t connection = 0;
        Frame welcome;  // the ConnectionAck
        std::shared_ptr<Mailbox> mailbox;
    };
    // A connection of `login` (the session token it came with; empty: a login of its own).
    // None when the world is full.
    std::optional<Entry> enter(const std::string& login);

    struct Received {
        bool gone = false;  // the connection is no longer the player's
        bool valid = false;
        ChatHeard chat;  // what the player's chat heard so far
        protocol::ClientInput input;
    };
    // One frame from a connection; a connection replaced or gone is no longer heard.
    Received receive(std::uint64_t connection, std::span<const std::uint8_t> frame);
    void leave(std::uint64_t connection);
    // One tick of `step_seconds`, with the script's additions.
    void tick(float step_seconds, const WorldScript& script);

    // A voice clip a player sent, by the name its audio chunk event gave it.
    std::optional<Frame> clip(std::string_view name) const;
    std::size_t players() const;

  private:
    struct Player {
        std::uint64_t connection = 0;
        std::unique_ptr<GameSession> session;
        std::shared_ptr<Mailbox> mailbox;
    };

    std::unique_ptr<GameSession> open_session(std::uint32_t id);
    std::uint32_t id_for(const std::string& login);
    Player* by_connection(std::uint64_t connection);
    std::vector<MissionHost::Other> neighbours(std::uint32_t id) const;
    void settle_crew(std::uint32_t id);
    void spread(std::uint32_t speaker, Heard heard);

    Options options_;
    std::chrono::steady_clock::time_point started_;
    std::unordered_map<std::string, std::pair<float, float>> destinations_;
    std::pair<float, float> spawn_;
    std::optional<MissionSetup> missions_;

    mutable std::mutex mutex_;
    std::shared_ptr<WorldCommons> commons_;
    std::map<std::uint32_t, Player> players_;  // by player id
    std::map<std::string, std::uint32_t> logins_;
    std::uint32_t next_id_ = 1;
    std::uint64_t next_connection_ = 1;
    std::deque<std::pair<std::string, Frame>> clips_;
};

}  // namespace devserver
