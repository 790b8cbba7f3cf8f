/*
 * Keeps the one world that all connections play in: who is in it, their sessions, their crews and
 * the recent voice clips. A connection enters, passes its frames to receive() and finally leaves,
 * while the ticker calls tick() to advance every session together. What the world has to say goes
 * into each player's Mailbox, which that player's connection empties with take(). The world's
 * mutex guards players and sessions, each mailbox has its own, and the helpers that take no lock
 * rely on their caller holding the world's.
 */
#include "shared_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content_spawn.hpp"
#include "world_clock.hpp"

namespace devserver {
namespace {

// The travel destinations of the served presentation by id; none when it is missing or does
// not read.
std::unordered_map<std::string, std::pair<float, float>> destinations(
    const std::filesystem::path& content) {
    std::unordered_map<std::string, std::pair<float, float>> places;
    std::ifstream in(content / "presentation.json", std::ios::binary);
    // With exceptions off, a missing or malformed file yields a discarded value. That is not an
    // object, so the check below returns an empty map.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object() || !document.contains("destinations") ||
        !document["destinations"].is_array())
        return places;
    for (const nlohmann::json& d : document["destinations"]) {
        // An absent member reads as null here and fails the type test, so a bad entry is skipped
        // without losing the others.
        if (!d.is_object() || !d.value("id", nlohmann::json()).is_string() ||
            !d.value("position", nlohmann::json()).is_array() || d["position"].size() != 3 ||
            !d["position"][0].is_number() || !d["position"][2].is_number())
            continue;
        // Height is dropped: a position of [10, 2, -5] is kept as (10, -5). If an id occurs twice,
        // the first entry stays.
        places.emplace(d["id"].get<std::string>(),
                       std::pair{d["position"][0].get<float>(), d["position"][2].get<float>()});
    }
    return places;
}

float apart(kovali_gameplay::Vec3 a, kovali_gameplay::Vec3 b) {
    // Distance over the ground only, so players on different floors of one spot are 0 apart.
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool in_crew(MissionHost* host, std::uint32_t id) {
    return host != nullptr && std::ranges::find(host->crew(), id) != host->crew().end();
}

}  // namespace

void Mailbox::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void Mailbox::wake(std::unique_lock<std::mutex>& lock) {
    // The callback is copied and the lock released before the call, so the callback may use this
    // mailbox without deadlocking. The caller no longer holds the lock afterwards.
    std::function<void()> wake = wake_;
    lock.unlock();
    if (wake)
        wake();
}

// Queues frames, and for a snapshot an empty slot at the end, to be filled by the caller. At most
// one snapshot waits at a time: with [a, S, b] queued, adding c and a new snapshot removes S and
// gives [a, b, c, S'] with snapshot_at_ at 3. Other frames keep their order. The caller holds
// mutex_.
void Mailbox::add(std::vector<Frame>& frames, bool snapshot) {
    if (snapshot && snapshot_at_) {
        frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(*snapshot_at_));
        snapshot_at_.reset();
        update_.reset();
    }
    for (Frame& frame : frames)
        frames_.push_back(std::move(frame));
    if (snapshot) {
        snapshot_at_ = frames_.size();
        frames_.emplace_back();
    }
    // A reader too far behind loses the whole queue, including what was just added. The flag stays
    // set, so the connection learns of it at its next take().
    if (frames_.size() > kMaxQueuedFrames) {
        frames_.clear();
        snapshot_at_.reset();
        update_.reset();
        overflowed_ = true;
    }
}

void Mailbox::put(std::vector<Frame> frames, std::optional<Frame> snapshot) {
    std::unique_lock lock(mutex_);
    add(frames, snapshot.has_value());
    // The slot is missing if add() has just overflowed, so it is checked again before being
    // filled.
    if (snapshot && snapshot_at_)
        frames_[*snapshot_at_] = std::move(*snapshot);
    wake(lock);
}

void Mailbox::put(std::vector<Frame> frames, protocol::WorldUpdate update) {
    std::unique_lock lock(mutex_);
    add(frames, true);
    // The update is kept unencoded, so one that a newer snapshot replaces is never encoded at all.
    if (snapshot_at_)
        update_ = std::move(update);
    wake(lock);
}

void Mailbox::replace() {
    std::unique_lock lock(mutex_);
    replaced_ = true;
    wake(lock);
}

Mailbox::Taken Mailbox::take() {
    Taken taken;
    std::optional<std::size_t> at;
    std::optional<protocol::WorldUpdate> update;
    {
        std::lock_guard lock(mutex_);
        taken.frames.assign(std::make_move_iterator(frames_.begin()),
                            std::make_move_iterator(frames_.end()));
        frames_.clear();
        at = std::exchange(snapshot_at_, std::nullopt);
        update = std::exchange(update_, std::nullopt);
        // The two flags are copied and not cleared, so every later take() reports them too.
        taken.replaced = replaced_;
        taken.overflowed = overflowed_;
    }
    // Encoding happens after the lock is released, on the thread of whoever takes the mail, so the
    // ticker can post meanwhile. The index still fits because the frames were moved out in order.
    if (update && at)
        taken.frames[*at] = protocol::ServerMessage{std::move(*update)}.encode_to_vec();
    return taken;
}

SharedWorld::SharedWorld(const Options& options, std::chrono::steady_clock::time_point started)
    : options_(options),
      started_(started),
      destinations_(destinations(options.content)),
      spawn_(content_spawn(options.content)),
      missions_(mission_setup(options.content, options.mission)),
      commons_(std::make_shared<WorldCommons>()) {
    commons_->walker = options.walker;
    commons_->spawn = spawn_;
    if (options.traffic)
        commons_->traffic.emplace();
}

std::uint32_t SharedWorld::id_for(const std::string& login) {
    // A known login gets its old id back, while an empty one is a new guest each time. Once
    // kMaxLogins are remembered, further logins still get an id but a fresh one at each entry.
    if (const auto known = logins_.find(login); !login.empty() && known != logins_.end())
        return known->second;
    const std::uint32_t id = next_id_;
    // Whatever the first id was, later ones start at kFirstGuestId or above.
    next_id_ = std::max(next_id_ + 1, kFirstGuestId);
    if (!login.empty() && logins_.size() < kMaxLogins)
        logins_.emplace(login, id);
    return id;
}

std::unique_ptr<GameSession> SharedWorld::open_session(std::uint32_t id) {
    auto session = std::make_unique<GameSession>(
        id, player_name(id), options_.player_render, commons_,
        environment_after(options_.environment, std::chrono::steady_clock::now() - started_),
        options_.spoken_chat);
    session->set_destinations(destinations_);
    session->start_at(spawn_);
    if (options_.games)
        session->enable_games(*options_.games);
    if (missions_)
        session->host_missions(*missions_);
    session->enable_street(options_.street);
    session->walk(options_.walk, options_.walk_speed,
                  std::chrono::duration<float>(options_.walk_wait).count());
    // neighbours() reads the players without locking, so the session may call this only from
    // within calls made under the world's mutex. Locking there would deadlock.
    session->set_neighbours([this, id] { return neighbours(id); });
    return session;
}

std::optional<SharedWorld::Entry> SharedWorld::enter(const std::string& login) {
    std::lock_guard lock(mutex_);
    const auto known = logins_.find(login);
    // The limit holds back guests and new logins. A login already known is let in even when the
    // world is full.
    if ((login.empty() || known == logins_.end()) && players_.size() >= kMaxPlayers)
        return std::nullopt;
    const std::uint32_t id = id_for(login);
    Player& player = players_[id];
    // The same login is already connected: the old connection is told it was replaced. The new
    // connection number then makes its later receive() report gone and its leave() do nothing, so
    // it cannot remove the newcomer.
    if (player.mailbox)
        player.mailbox->replace();
    player.connection = next_connection_++;
    player.session = open_session(id);
    player.mailbox = std::make_shared<Mailbox>();
    return Entry{id, player.connection, player.session->welcome(), player.mailbox};
}

// Gives null for a connection that has left or been replaced. The pointer is good only while the
// world's mutex is held.
SharedWorld::Player* SharedWorld::by_connection(std::uint64_t connection) {
    for (auto& [id, player] : players_)
        if (player.connection == connection)
            return &player;
    return nullptr;
}

SharedWorld::Received SharedWorld::receive(std::uint64_t connection,
                                           std::span<const std::uint8_t> frame) {
    std::lock_guard lock(mutex_);
    Received received;
    Player* player = by_connection(connection);
    if (player == nullptr) {
        received.gone = true;
        return received;
    }
    GameSession& session = *player->session;
    received.valid = session.receive(frame);
    received.chat = session.chat_heard();
    received.input = session.input();
    // A frame the session rejects is not spread to others and leaves the crews as they are.
    if (received.valid) {
        spread(session.player_id(), session.take_heard());
        settle_crew(session.player_id());
    }
    return received;
}

void SharedWorld::leave(std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    Player* player = by_connection(connection);
    if (player == nullptr)
        return;
    // The id is read first because erasing the player destroys the session. The login stays known,
    // so a player who returns gets the same id.
    const std::uint32_t id = player->session->player_id();
    players_.erase(id);
    for (auto& [other, p] : players_)
        if (MissionHost* host = p.session->missions())
            host->leave_crew(id);
    if (commons_->street)
        commons_->street->leave(id);
}

std::vector<MissionHost::Other> SharedWorld::neighbours(std::uint32_t id) const {
    std::vector<MissionHost::Other> others;
    if (commons_->walker)
        others.push_back({kWalkerId, commons_->walker_feet()});
    for (const auto& [other, player] : players_) {
        if (other == id)
            continue;
        MissionHost::Other o{other, player.session->feet()};
        o.player = true;
        // A session without missions is still listed, with these three fields left at their
        // defaults.
        if (MissionHost* host = player.session->missions()) {
            o.asked_me = host->asked(id);
            o.busy = host->running();
            o.crew = host->crew().size();
        }
        others.push_back(o);
    }
    return others;
}

// Each side of a crew lists the other: an ask answered joins the asker's host too, a part
// leaves the other's.
void SharedWorld::settle_crew(std::uint32_t id) {
    // The player must be present, as the result is not checked. The player's own list decides: if
    // A has B but B lacks A, B's side adds A, and if A has dropped B, B's side drops A as well.
    const auto me = players_.find(id);
    MissionHost* mine = me->second.session->missions();
    if (mine == nullptr)
        return;
    for (auto& [other, player] : players_) {
        MissionHost* theirs = player.session->missions();
        if (other == id || theirs == nullptr)
            continue;
        const bool i_have = in_crew(mine, other);
        const bool they_have = in_crew(theirs, id);
        if (i_have && !they_have) {
            theirs->join_crew(id);
            // The line a run of two games waits for.
            std::printf("WORLD_CREW player=%u with=%u\n", id, other);
            std::fflush(stdout);
        } else if (!i_have && they_have)
            theirs->leave_crew(id);
    }
}

void SharedWorld::spread(std::uint32_t speaker, Heard heard) {
    if (heard.events.empty())
        return;
    // The clip is stored before the events go out, so a client that asks for it on hearing of it
    // will find it. The oldest clip makes room when kMaxClips are held.
    if (!heard.clip.empty()) {
        if (clips_.size() >= kMaxClips)
            clips_.pop_front();
        clips_.emplace_back(heard.clip_name, std::move(heard.clip));
    }
    // The events are encoded once and the same bytes are sent to every listener.
    std::vector<Frame> frames;
    for (const protocol::ChatEvent& event : heard.events)
        frames.push_back(protocol::ServerMessage{event}.encode_to_vec());
    const kovali_gameplay::Vec3 from = players_.at(speaker).session->feet();
    for (auto& [id, player] : players_) {
        // A listener at exactly kHearingRange still hears.
        if (id == speaker || apart(player.session->feet(), from) > kHearingRange)
            continue;
        for (const Frame& frame : frames)
            player.session->send(frame);
    }
}

void SharedWorld::tick(float step_seconds, const WorldScript& script) {
    // The updates are posted once the world is let go, and each connection encodes its own as
    // it takes it: the encoding of a crowd's snapshots is the costliest part of a tick.
    std::vector<protocol::WorldUpdate> updates;
    // Holding the mailboxes by shared pointer keeps them alive if a player leaves between the two
    // parts of this function.
    std::vector<std::pair<std::shared_ptr<Mailbox>, std::vector<Frame>>> mail;
    {
        std::lock_guard lock(mutex_);
        std::vector<GameSession*> sessions;
        for (auto& [id, player] : players_)
            sessions.push_back(player.session.get());
        updates = world_tick(*commons_, sessions, step_seconds, script);
        // Both loops walk the players under one lock and so in the same order. That is what pairs
        // updates[i] with mail[i] below, given one update per session in the order passed in.
        for (auto& [id, player] : players_)
            mail.emplace_back(player.mailbox, player.session->take_outgoing());
    }
    for (std::size_t i = 0; i < mail.size(); ++i) {
        auto& [mailbox, frames] = mail[i];
        mailbox->put(std::move(frames), std::move(updates[i]));
    }
}

std::optional<Frame> SharedWorld::clip(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const auto& [clip_name, bytes] : clips_)
        if (clip_name == name)
            return bytes;
    return std::nullopt;
}

std::size_t SharedWorld::players() const {
    std::lock_guard lock(mutex_);
    return players_.size();
}

}  // namespace devserver
