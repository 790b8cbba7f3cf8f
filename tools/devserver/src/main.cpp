// devserver: serves a demo city on loopback until interrupted.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "devserver/server.hpp"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Local game server for the Kovali client"};
    devserver::Options options;
    std::string content = "content";
    std::string cert;
    std::string key;
    app.add_option("--content", content, "Folder with the demo city's documents");
    app.add_option("--port", options.port, "Loopback port (0 picks one)");
    app.add_option("--cert", cert, "PEM certificate chain for HTTPS/WSS");
    app.add_option("--key", key, "PEM private key for HTTPS/WSS");
    std::string music;
    app.add_option("--music", music,
                   "Folder with the radio's catalog.json and its MP3 files named by SHA-256");
    CLI11_PARSE(app, argc, argv);
    options.content = content;
    options.music = music;
    if (!cert.empty() || !key.empty()) {
        if (cert.empty() || key.empty()) {
            std::fprintf(stderr, "devserver: --cert and --key go together\n");
            return 2;
        }
        options.tls = devserver::TlsIdentity{read_file(cert), read_file(key)};
    }
    auto server = devserver::Server::start(std::move(options));
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    std::printf("DEVSERVER_READY origin=%s\n", (*server)->origin().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stop_requested = 1; });
    std::signal(SIGTERM, [](int) { stop_requested = 1; });
    while (stop_requested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
