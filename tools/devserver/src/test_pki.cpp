/*
 * Builds a small certificate authority in memory and three server certificates signed by it, each
 * with its own P-256 key, and returns them as PEM text. The authority is made first, because the
 * others need its name, key identifier and private key. Smart pointers own the OpenSSL objects; a
 * null key or certificate marks a failure, which make_test_pki() turns into an error text. The
 * authority's private key is not part of the result, so nothing more can be signed under it later.
 */
#include "devserver/test_pki.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace devserver {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key new_key() {
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
}

// The context supplies the certificates from which values such as "hash" and "keyid" are worked
// out, so the subject's public key must already be set.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        return false;
    }
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext() stores a copy, so this one is freed whether or not adding worked.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key`, named `common_name`, signed by `issuer_key` (itself when null).
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
               long serial, const char* san) {
    Cert cert(X509_new(), X509_free);
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour back leaves room for a peer whose clock runs behind; the end is seven days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    // Without an issuer the certificate names itself as issuer, which is why its subject name has
    // to be filled in before this.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    // A null `san` selects the authority's extensions. Its key identifier is needed later, since
    // "keyid" in the other branch copies it from the issuer.
    if (san == nullptr) {
        ok = add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        ok = add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             add_extension(cert.get(), signer, NID_subject_alt_name, san) &&
             add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers the names, dates and extensions set above.
    if (!ok || X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0) {
        return Cert(nullptr, X509_free);
    }
    return cert;
}

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    // The BIO owns the bytes and they carry no terminator, so they are copied by length before the
    // caller frees it.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_pem(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    return bio_text(bio.get());
}

std::string key_pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher and no passphrase are given, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bio_text(bio.get());
}

}  // namespace

std::expected<TestPki, std::string> make_test_pki() {
    Key ca_key = new_key();
    Key leaf_key = new_key();
    Key other_key = new_key();
    Key portal_key = new_key();
    if (!ca_key || !leaf_key || !other_key || !portal_key) {
        return std::unexpected("cannot generate test keys");
    }
    Cert ca = make_cert(ca_key.get(), "Kovali test CA", nullptr, nullptr, 1, nullptr);
    if (!ca) {
        return std::unexpected("cannot make the test CA");
    }
    Cert leaf = make_cert(leaf_key.get(), "localhost", ca.get(), ca_key.get(), 2,
                          "DNS:localhost,IP:127.0.0.1");
    // Same authority but another host name: a client that trusts the authority and checks names
    // refuses this one for localhost.
    Cert other =
        make_cert(other_key.get(), "other.invalid", ca.get(), ca_key.get(), 3, "DNS:other.invalid");
    Cert portal = make_cert(portal_key.get(), "playtest.kovali.dev", ca.get(), ca_key.get(), 4,
                            "DNS:playtest.kovali.dev");
    if (!leaf || !other || !portal) {
        return std::unexpected("cannot make the test leaf certificates");
    }
    return TestPki{cert_pem(ca.get()), TlsIdentity{cert_pem(leaf.get()), key_pem(leaf_key.get())},
                   TlsIdentity{cert_pem(other.get()), key_pem(other_key.get())},
                   TlsIdentity{cert_pem(portal.get()), key_pem(portal_key.get())}};
}

}  // namespace devserver
