#pragma once

// A small game server on loopback for tests and the demo: bootstrap documents from a folder,
// the test login, the "/ws" game WebSocket into one world that every connection shares (each
// login a player of its own), and scripted faults that drive the client's error paths. It
// serves its connections on threads of its own and ticks the world on another.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/games.hpp"
#include "devserver/portal.hpp"
#include "devserver/street_options.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

struct TlsIdentity {
    std::string certificate_pem;
    std::string private_key_pem;
};

// How "/music/audio/..." misbehaves; the catalogue is whatever file the music folder holds.
struct MusicFaults {
    unsigned catalog_status = 0;    // "/music/catalog" answers this status (0: the file)
    bool whole_file = false;        // audio answers 200 with the whole file
    std::string total{};            // replaces the total of Content-Range ("*", "20000001")
    bool shifted = false;           // the range answered starts one byte after the one asked
    bool short_body = false;        // the body holds half the announced bytes
    bool no_content_range = false;  // 206 without a Content-Range header
    bool silent_catalog = false;    // "/music/catalog" reads the request and answers nothing
};

// Faults a test switches on; each applies to requests that arrive after it is set.
struct Faults {
    bool refuse_login = false;           // "/api/auth/test" answers 401
    bool redirect_documents = false;     // "/api/mvp/..." answers 302
    bool stall_documents = false;        // "/api/mvp/..." sends its headers, then nothing
    std::size_t stall_length = 1024;     // the Content-Length a stalled document announces
    std::size_t oversize_documents = 0;  // "/api/mvp/..." bodies padded to this many bytes
    bool ws_close_mid_frame = false;     // "/ws" sends half a frame, then closes the connection
    bool ws_malformed_frame = false;     // "/ws" sends a binary frame that is no valid message
    unsigned presentation_status = 0;    // "/api/mvp/presentation" answers this status (0: file)
    bool status_not_json = false;        // "/api/mvp/status" answers with plain text
    bool ws_stall_open = false;          // "/ws" reads the upgrade request, then answers nothing
    bool ws_refuse = false;              // "/ws" answers the upgrade with 403
    bool ws_silent = false;              // "/ws" acknowledges, then sends no WorldUpdate
    bool ws_deaf = false;                // "/ws" acknowledges, then reads nothing
    unsigned avatar_status = 0;          // "/api/avatars/content/..." answers its file with this
                                         // status (0: 200)
    MusicFaults music{};                 // "/music/..." misbehaviours
};

// What the client said through the chat, in arrival order.
struct ChatHeard {
    std::vector<std::string> lines;         // typed lines (SAY payloads)
    std::vector<std::uint32_t> targets;     // their target ids
    std::vector<std::string> typing;        // TYPING payloads, "1" or "0"
    std::vector<std::string> social;        // SOCIAL payloads (JSON texts), interrupts included
    std::vector<std::string> muse;          // companion (MUSE) requests (JSON texts)
    std::vector<std::size_t> voice_clips;   // byte counts of the voice clips
    std::vector<std::uint32_t> clip_rates;  // their WAV sample rates (0: no valid header)
};

// What the server saw, for tests to assert on.
struct Observations {
    std::vector<std::string> pongs;                    // payloads of pongs received
    std::vector<std::vector<std::uint8_t>> ws_frames;  // binary frames received
    std::size_t requests = 0;                          // HTTP requests answered or stalled
    std::size_t connections = 0;                       // TCP connections accepted
    std::size_t document_hits = 0;                     // "/api/mvp/..." requests
    std::vector<std::string> login_bodies;             // bodies of "/api/auth/test" requests
    std::vector<std::string> ws_targets;               // request targets of "/ws" upgrades
    std::vector<std::string> issued_tokens;            // session tokens the test login gave out
    std::size_t audio_requests = 0;                    // "/public/audio/..." requests
    std::size_t audio_in_flight = 0;                   // audio answers not yet written
    std::size_t audio_most_in_flight = 0;              // the highest audio_in_flight seen
    std::vector<std::string> audio_authorizations;     // their Authorization headers
    std::size_t avatar_requests = 0;                   // "/api/avatars/content/..." requests
    std::vector<std::string> avatar_authorizations;    // their Authorization headers
    std::size_t catalog_requests = 0;                  // "/music/catalog" requests
    std::vector<std::string> music_ranges;             // Range headers of "/music/audio/..."
    ChatHeard chat;                                    // of the game session that last sent a frame
    std::size_t documents_stalled = 0;                 // stalled documents, client still there
    std::size_t documents_most_stalled = 0;            // the highest documents_stalled seen
};

// What a test adds to the world of every game session, from the next snapshot on.
struct WorldScript {
    // Entity states sent as given after the players: drones, vehicles, other players.
    std::vector<protocol::EntityState> entities;
    // The local player's render asset in place of `Options::player_render` (an avatar change).
    std::optional<std::string> player_render;
    // The local player's `shot` values (target x, y, z and the shot's serial).
    std::vector<float> player_shot;
};

// The day and weather the server sends in every world update.
struct Environment {
    float hour = 12.0f;  // at the server's start; runs on with the day cycle for every session
    float day_length_seconds = 1800.0f;
    bool atmospheric_lighting = true;
    bool day_night = true;
    bool weather = true;
    std::string profile_id = "CLEAR";
    std::uint32_t intensity_basis_points = 0;
    float precipitation = 0.0f;
    float visibility = 1.0f;
    float wind_x = 0.0f;
    float wind_z = 0.0f;
    float wind_speed = 0.0f;
    float gust = 0.0f;
    std::vector<protocol::WeatherShelterZone> shelters;
};

// One point of a walked path on the ground.
struct GroundPath {
    float x = 0.0f;
    float z = 0.0f;
};

struct Options {
    std::filesystem::path content;   // the demo city's documents
    std::optional<TlsIdentity> tls;  // HTTPS and WSS when given
    std::uint16_t port = 0;          // 0 picks a free loopback port
    std::chrono::milliseconds snapshot_period{50};
    std::shared_ptr<Portal> portal;  // answers "/api/device/..." and "/api/game/join" when given
    // "/public/audio/NAME" serves content/audio/NAME after this delay.
    std::chrono::milliseconds audio_delay{0};
    // "/api/avatars/content/NAME.vrm" serves this folder's file NAME.vrm.
    std::filesystem::path avatars;
    std::string player_render = "avatar_default.vrm";  // the player's render asset
    // Companion profile documents, each sent once after the ConnectionAck as the companion's
    // speech of stage "muse_profile" to the player.
    std::vector<std::string> muse_profiles;
    // A second player ("Walker", id 2) that walks a loop near the spawn, seen by every player.
    bool walker = true;
    // A car driving a loop near the spawn and an air taxi parked beside it, with four landing
    // pads sent once after the acknowledgement.
    bool traffic = false;
    // The street simulations the world runs for its players (cars, air taxis, fights, drones),
    // all off by default.
    StreetOptions street;
    // "/music/catalog" serves music/catalog.json; "/music/audio/HASH" serves the byte ranges of
    // music/HASH (64 lower-case hexadecimal characters) that a Range header asks for.
    std::filesystem::path music;
    // The walker speaks its chat replies in two audio chunks (else they stay text).
    bool spoken_chat = true;
    // No environment records by default: the client then shows noon without weather.
    std::optional<Environment> environment;
    // Prints "INPUT move_x=... move_z=... run=... jump=..." on standard output each time the
    // movement part of a session's input changes, for tests that drive a real client.
    bool log_input = false;
    // Prints "FRAME at_ms=..." on standard output for each new frame time a session's input
    // carries, for tests that must know a real client has drawn a frame since they acted.
    bool log_frames = false;
    // The local player walks through these ground points (x, z) in order, `walk_speed` metres a
    // second once `walk_wait` has passed (or a clock skip ended it), and stays at the last;
    // empty: it moves by its input.
    std::vector<GroundPath> walk;
    float walk_speed = 4.0f;
    std::chrono::milliseconds walk_wait{0};
    // The first request for this chunk id gets its document with one byte changed, so its digest
    // fails; later ones get it intact.
    std::string bad_chunk;
    // Prints "CHUNK id=... at=SECONDS intact=true|false" on standard output for every chunk
    // document served, SECONDS counted from the server's start.
    bool log_chunks = false;
    // Runs the city games for the world's players: a round schedule, or the round a test names.
    std::optional<GamesOptions> games;
    // As a test server: a start of this mission is agreed away from any terminal (the client's
    // diagnostic mission start); empty agrees none.
    std::string mission;
};

class Server {
  public:
    static std::expected<std::unique_ptr<Server>, std::string> start(Options options);
    ~Server();

    std::uint16_t port() const;
    // "http://127.0.0.1:PORT" or "https://...".
    std::string origin(const std::string& host = "127.0.0.1") const;

    void set_faults(const Faults& faults);
    void set_script(const WorldScript& script);
    Observations observations() const;
    // Waits (at most `limit`) until `ready` holds for the observations.
    bool wait_until(const std::function<bool(const Observations&)>& ready,
                    std::chrono::milliseconds limit) const;

    struct Impl;

  private:
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
