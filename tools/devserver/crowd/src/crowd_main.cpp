// devserver_crowd: a crowd of headless players against a devserver on this machine, for a
// bounded time. Each player logs in, walks and chats through the game's own network library;
// the run then tells whether every player kept its snapshots coming at the server's rate with
// none dropped and none reconnecting, and whether the server's resident memory stayed flat.
//
// It prints one line per memory sample and per failing player, and a closing line:
//   CROWD_MEMORY at=<s> rss_kib=<n>
//   CROWD_SHORT client=<n> updates=<n> rate=<per second> dropped=<n> sessions=<n>
//   CROWD_DONE clients=<n> seconds=<n> min_rate=<r> dropped=<n> reconnects=<n> chat_sent=<n>
//       chat_heard=<n> rss_growth_kib=<n> result=<pass|fail>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "crowd_client.hpp"
#include "memory_probe.hpp"

namespace {

using crowd::Clock;
using namespace std::chrono_literals;

// Bounds on what one run may ask for.
constexpr std::size_t kMostClients = 500;
constexpr int kMostSeconds = 600;
// Every player must see its first world update within this time of the start.
constexpr auto kConnectLimit = 60s;
// Counting starts this long after the last player's first update, and memory is compared with
// its sample then: the start-up's allocations are behind by that time.
constexpr auto kSettle = 5s;
constexpr auto kPoll = 2ms;
constexpr std::size_t kPollers = 8;

bool loopback(const std::string& origin) {
    for (const char* host : {"http://127.", "http://localhost:", "http://[::1]:"})
        if (origin.starts_with(host))
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"A crowd of headless players against a devserver on this machine"};
    std::string origin;
    std::size_t clients = 200;
    int seconds = 60;
    std::string login_dir;
    int server_pid = 0;
    double least_rate = 19.0;
    double rss_slack_mib = 16.0;
    int chat_every_s = 5;
    app.add_option("--origin", origin, "The devserver's origin, http://127.0.0.1:PORT")->required();
    app.add_option("--clients", clients, "Players in the crowd")
        ->check(CLI::Range(std::size_t{1}, kMostClients));
    app.add_option("--seconds", seconds, "Seconds the crowd plays once everyone is in")
        ->check(CLI::Range(1, kMostSeconds));
    app.add_option("--login-dir", login_dir, "Where the players' test logins are saved")
        ->required();
    app.add_option("--server-pid", server_pid, "The devserver's process, whose memory is sampled");
    app.add_option("--least-rate", least_rate, "Snapshots a second each player must keep");
    app.add_option("--rss-slack-mib", rss_slack_mib, "Growth of the server's memory allowed");
    app.add_option("--chat-every", chat_every_s, "Seconds between one player's chat lines")
        ->check(CLI::Range(1, 600));
    CLI11_PARSE(app, argc, argv);
    if (!loopback(origin)) {
        std::fprintf(stderr, "devserver_crowd: %s is not on this machine\n", origin.c_str());
        return 2;
    }

    std::vector<crowd::CrowdClient> crowd;
    for (std::size_t i = 0; i < clients; ++i) {
        auto client = crowd::CrowdClient::start(origin, i, login_dir);
        if (!client) {
            std::fprintf(stderr, "devserver_crowd: player %zu could not start\n", i + 1);
            return 1;
        }
        crowd.push_back(std::move(*client));
    }

    // The players are polled by a few threads, each its share, so that no player's snapshots
    // wait behind the others' (the game's mailbox keeps only the newest snapshot).
    const Clock::time_point started = Clock::now();
    std::atomic<std::size_t> players_in{0};
    std::atomic<Clock::rep> counting_from{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<bool> stop{false};
    const auto chat_every = std::chrono::milliseconds(chat_every_s * 1000);
    std::vector<std::thread> pollers;
    const std::size_t share = (crowd.size() + kPollers - 1) / kPollers;
    for (std::size_t first = 0; first < crowd.size(); first += share) {
        pollers.emplace_back([&, first] {
            const std::size_t end = std::min(crowd.size(), first + share);
            while (!stop.load()) {
                const Clock::time_point now = Clock::now();
                const Clock::time_point counting{Clock::duration(counting_from.load())};
                for (std::size_t i = first; i < end; ++i) {
                    const bool was_in = crowd[i].counts().first_update.has_value();
                    crowd[i].poll(now, counting, chat_every);
                    if (!was_in && crowd[i].counts().first_update)
                        ++players_in;
                }
                std::this_thread::sleep_for(kPoll);
            }
        });
    }

    std::optional<Clock::time_point> window_start;  // set once everyone is in
    Clock::time_point window_end = Clock::time_point::max();
    std::optional<std::uint64_t> settled_rss;
    std::uint64_t last_rss = 0;
    Clock::time_point next_sample = started;
    bool everyone_in = false;
    for (Clock::time_point now = started; now < window_end; now = Clock::now()) {
        if (!everyone_in) {
            everyone_in = players_in.load() == crowd.size();
            if (everyone_in) {
                window_start = now + kSettle;
                window_end = *window_start + std::chrono::seconds(seconds);
                counting_from = window_start->time_since_epoch().count();
            } else if (now - started > kConnectLimit) {
                break;
            }
        }
        if (server_pid > 0 && now >= next_sample) {
            next_sample = now + 1s;
            if (const auto rss = crowd::resident_bytes(server_pid)) {
                last_rss = *rss;
                if (window_start && now >= *window_start && !settled_rss)
                    settled_rss = *rss;
                std::printf("CROWD_MEMORY at=%.0f rss_kib=%llu\n",
                            std::chrono::duration<double>(now - started).count(),
                            static_cast<unsigned long long>(*rss / 1024));
                std::fflush(stdout);
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    stop = true;
    for (std::thread& poller : pollers)
        poller.join();

    const double window = window_start && window_end != Clock::time_point::max()
                              ? std::chrono::duration<double>(window_end - *window_start).count()
                              : 0.0;
    double min_rate = everyone_in ? 1e9 : 0.0;
    std::uint64_t dropped = 0;
    std::uint64_t reconnects = 0;
    std::uint64_t chat_sent = 0;
    std::uint64_t chat_heard = 0;
    std::size_t short_clients = 0;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const crowd::ClientCounts& c = crowd[i].counts();
        const double rate = window > 0 ? static_cast<double>(c.updates_in_window) / window : 0.0;
        min_rate = std::min(min_rate, rate);
        dropped += c.dropped;
        reconnects += c.sessions > 1 ? c.sessions - 1 : 0;
        reconnects += c.disconnects;
        chat_sent += c.chat_sent;
        chat_heard += c.chat_heard;
        if (rate < least_rate || c.dropped > 0 || c.sessions != 1 || c.disconnects > 0) {
            ++short_clients;
            std::printf(
                "CROWD_SHORT client=%zu updates=%llu rate=%.2f dropped=%llu sessions=%llu\n", i + 1,
                static_cast<unsigned long long>(c.updates), rate,
                static_cast<unsigned long long>(c.dropped),
                static_cast<unsigned long long>(c.sessions));
        }
    }
    const std::int64_t growth =
        settled_rss ? static_cast<std::int64_t>(last_rss) - static_cast<std::int64_t>(*settled_rss)
                    : 0;
    const bool memory_flat =
        server_pid <= 0 ||
        (settled_rss && growth <= static_cast<std::int64_t>(rss_slack_mib * 1024 * 1024));
    const bool pass = everyone_in && short_clients == 0 && memory_flat && chat_sent > 0;
    std::printf(
        "CROWD_DONE clients=%zu seconds=%.0f min_rate=%.2f dropped=%llu reconnects=%llu "
        "chat_sent=%llu chat_heard=%llu rss_growth_kib=%lld result=%s\n",
        crowd.size(), window, everyone_in ? min_rate : 0.0,
        static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(reconnects),
        static_cast<unsigned long long>(chat_sent), static_cast<unsigned long long>(chat_heard),
        static_cast<long long>(growth / 1024), pass ? "pass" : "fail");
    std::fflush(stdout);
    // The players' network threads end by themselves once their bridges are gone, but may
    // still be closing their connections: the process ends without running its static
    // destructors under them.
    crowd.clear();
    std::fprintf(stderr, "devserver_crowd: the players are stopped\n");
    std::_Exit(pass ? 0 : 1);
}
