/*
 * Builds the set of certificates that client connections check servers against and applies it to
 * single TLS streams. PEM text goes through pem_certificates to DER and through parse_certificates
 * to X509 objects; client_trust puts the built-in set and an optional extra file into the store of
 * one new context. prepare_client then sets up one stream before its handshake, and
 * handshake_error words a failure afterwards. OpenSSL reports through a per-thread error queue, so
 * the queue is read right after the failing call.
 */
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "builtin_roots.hpp"
#include "tls_context.hpp"

namespace tls {
namespace {

std::string openssl_text() {
    // Takes the earliest queued error and drops the rest, so that a later failure on this thread
    // is not described by leftovers. Code 0 means that the queue was empty.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown TLS library error";
    }
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

net::Error invalid(std::string text) {
    return net::Error{net::ErrorKind::invalid, std::move(text)};
}

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::expected<std::vector<X509Ptr>, net::Error> parse_certificates(std::string_view pem) {
    auto certs = pem_certificates(pem);
    if (!certs) {
        return std::unexpected(certs.error());
    }
    std::vector<X509Ptr> parsed;
    for (const auto& der : *certs) {
        // d2i_X509 advances the pointer it is given, so it gets a local one that may move.
        auto* data = reinterpret_cast<const unsigned char*>(der.data());
        X509* cert = d2i_X509(nullptr, &data, static_cast<long>(der.size()));
        if (cert == nullptr) {
            return std::unexpected(invalid("Invalid certificate: " + openssl_text()));
        }
        parsed.emplace_back(cert);
    }
    return parsed;
}

std::string roots_failure_line(const net::Error& error) {
    return "TLS_ROOTS_UNREADABLE The built-in trust roots cannot be read (" + error.text +
           "); every secure connection will fail its certificate check";
}

// The built-in set is parsed once per process; a set that does not parse is said once.
const std::vector<X509Ptr>& builtin_roots() {
    static const std::vector<X509Ptr> roots = [] {
        auto parsed = parse_certificates(builtin_roots_pem());
        if (!parsed) {
            std::fprintf(stderr, "%s\n", roots_failure_line(parsed.error()).c_str());
            // An empty set is not an error for client_trust: it still returns a context, but one
            // whose store holds only the extra anchors.
            return std::vector<X509Ptr>{};
        }
        return std::move(*parsed);
    }();
    return roots;
}

std::expected<void, net::Error> add_all(X509_STORE* store, const std::vector<X509Ptr>& certs) {
    for (const auto& cert : certs) {
        // The store takes its own reference to the certificate, so the vector keeps its ownership
        // and the process-wide roots can go into many contexts.
        if (X509_STORE_add_cert(store, cert.get()) != 1) {
            unsigned long code = ERR_peek_last_error();
            // The same root twice is harmless.
            if (ERR_GET_REASON(code) == X509_R_CERT_ALREADY_IN_HASH_TABLE) {
                ERR_clear_error();
                continue;
            }
            return std::unexpected(
                invalid("Certificate refused by the root store: " + openssl_text()));
        }
    }
    return {};
}

}  // namespace

std::expected<std::vector<std::string>, net::Error> pem_certificates(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::vector<std::string> certs;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        // PEM_read_bio signals the end of the text as a failure too, with "no start line". Text
        // without a single block therefore also leaves the loop normally and is caught by the
        // empty check below.
        if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) {
            unsigned long code = ERR_peek_last_error();
            if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
                ERR_clear_error();  // the end of the text
                break;
            }
            return std::unexpected(invalid("Invalid PEM block: " + openssl_text()));
        }
        if (std::string_view(name) == "CERTIFICATE") {
            certs.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    if (certs.empty()) {
        return std::unexpected(invalid("No certificate found in PEM text"));
    }
    return certs;
}

std::expected<std::shared_ptr<const Trust>, net::Error> client_trust(
    const std::optional<std::filesystem::path>& extra_anchors) {
    std::vector<X509Ptr> extra;
    if (extra_anchors) {
        std::ifstream in(*extra_anchors, std::ios::binary);
        if (!in) {
            return std::unexpected(
                invalid("Cannot read certificate file " + extra_anchors->string()));
        }
        std::ostringstream text;
        text << in.rdbuf();
        // An extra file without any certificate is an error, since pem_certificates refuses an
        // empty result.
        auto parsed = parse_certificates(text.str());
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        extra = std::move(*parsed);
    }
    auto trust = std::make_shared<Trust>();
    auto& context = trust->context();
    X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
    if (auto added = add_all(store, builtin_roots()); !added) {
        return std::unexpected(added.error());
    }
    if (auto added = add_all(store, extra); !added) {
        return std::unexpected(added.error());
    }
    context.set_verify_mode(boost::asio::ssl::verify_peer);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    // The result is const, yet streams can still be built from it, because Trust::context() is
    // const and hands out a mutable member.
    return std::shared_ptr<const Trust>(std::move(trust));
}

std::expected<void, net::Error> prepare_client(SSL* ssl, const std::string& host) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(host, ec);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // An error here means that the host is not an address literal. "localhost" takes this branch,
    // with SNI and a name check; an IPv4 or IPv6 literal is matched against the certificate's IP
    // entries and sends no SNI.
    if (ec) {
        if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 ||
            X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) {
            return std::unexpected(net::Error{net::ErrorKind::tls, openssl_text()});
        }
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    } else if (X509_VERIFY_PARAM_set1_ip_asc(param, address.to_string().c_str()) != 1) {
        return std::unexpected(net::Error{net::ErrorKind::tls, openssl_text()});
    }
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    return {};
}

net::Error handshake_error(SSL* ssl, const std::string& library_text) {
    long result = SSL_get_verify_result(ssl);
    // The verify result stays X509_V_OK when the handshake broke before a certificate was checked,
    // so only a refusal takes this branch. A wrong host name counts as one, because prepare_client
    // made it part of the verification.
    if (result != X509_V_OK) {
        return net::Error{net::ErrorKind::tls, std::string("TLS certificate refused: ") +
                                                   X509_verify_cert_error_string(result)};
    }
    return net::Error{net::ErrorKind::tls, "TLS handshake failed: " + library_text};
}

// Parses the given text as builtin_roots does its own, but returns the failure line instead of
// printing it; no value means that the text parsed.
std::optional<std::string> builtin_roots_failure(std::string_view pem) {
    auto parsed = parse_certificates(pem);
    if (parsed) {
        return std::nullopt;
    }
    return roots_failure_line(parsed.error());
}

}  // namespace tls
