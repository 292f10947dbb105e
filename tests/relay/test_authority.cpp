/*
 * Builds a throwaway certificate authority in memory with OpenSSL: a P-256 root that signs its own
 * certificate, and server certificates it signs for a host name or dotted address. Authority()
 * keeps one such authority per process, made on first use. AuthorityFile writes its PEM once into
 * a temporary file, which TrustTestAuthority puts into the installed settings and
 * ForgetTestAuthority unlinks. Credential owns a key and a certificate and frees both when it is
 * destroyed. SelfSigned makes a certificate signed by its own key, outside the authority.
 */
#include "tests/relay/test_authority.h"

#include <arpa/inet.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "settings/settings.h"

// UDT comes from Debian without ThreadSanitizer's instrumentation; what it
// does inside itself is not ours to judge in the relay's tests (every one of
// them makes a test authority, so this file is always linked in).
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libudt.so\nrace:libudt.so\nmutex:libudt.so\n";
}

namespace corvex::relaytest {

namespace {

EVP_PKEY *NewKey()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("test authority: no key");
    return key;
}

void AddExtension(X509 *cert, X509 *issuer, int nid, const std::string &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer given here is what extensions naming the issuing certificate are derived from;
    // the context has no config database, so values must be literal.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext || X509_add_ext(cert, ext, -1) != 1) throw std::runtime_error("test authority: extension " + value);
    // X509_add_ext stores a copy, so this extension is freed here.
    X509_EXTENSION_free(ext);
}

X509 *NewCertificate(EVP_PKEY *key, const std::string &commonName, long serial)
{
    X509 *cert = X509_new();
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour before now to a day after, so a certificate made now is already valid to
    // a peer whose clock is slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName.c_str()),
                               -1, -1, 0);
    // Issuer name and signature are left to the caller; the certificate is still unsigned here.
    return cert;
}

std::string AltName(const std::string &host)
{
    in_addr a;
    return (inet_pton(AF_INET, host.c_str(), &a) == 1 ? "IP:" : "DNS:") + host;
}

} // namespace

Credential::~Credential()
{
    X509_free(cert);
    EVP_PKEY_free(key);
}

TestAuthority::TestAuthority()
{
    root_.key = NewKey();
    root_.cert = NewCertificate(root_.key, "Corvex test authority", 1);
    // The root names itself as issuer, so it is self-signed.
    X509_set_issuer_name(root_.cert, X509_get_subject_name(root_.cert));
    AddExtension(root_.cert, root_.cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(root_.cert, root_.cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!X509_sign(root_.cert, root_.key, EVP_sha256())) throw std::runtime_error("test authority: sign");
}

Credential TestAuthority::Issue(const std::string &host) const
{
    // One counter for the whole process: the first issued serial is 101, then 102, and so on.
    static long serial = 100;
    Credential c;
    c.key = NewKey();
    c.cert = NewCertificate(c.key, host, ++serial);
    X509_set_issuer_name(c.cert, X509_get_subject_name(root_.cert));
    AddExtension(c.cert, root_.cert, NID_basic_constraints, "CA:FALSE");
    AddExtension(c.cert, root_.cert, NID_ext_key_usage, "serverAuth");
    AddExtension(c.cert, root_.cert, NID_subject_alt_name, AltName(host));
    if (!X509_sign(c.cert, root_.key, EVP_sha256())) throw std::runtime_error("test authority: sign");
    return c;
}

std::string TestAuthority::CertificatePem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, root_.cert);
    char *data = nullptr;
    // The returned pointer is into the BIO's buffer and not NUL-terminated, so it is copied with
    // its length before the BIO is freed.
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string TestAuthority::WriteCertificateFile() const
{
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvex-relay-ca-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so path holds the real name afterwards.
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("test authority: no temporary file");
    const std::string pem = CertificatePem();
    // A single write; a short write counts as failure.
    const bool ok = write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    close(fd);
    if (!ok) throw std::runtime_error("test authority: cannot write " + path);
    return path;
}

const TestAuthority &Authority()
{
    static const TestAuthority authority;
    return authority;
}

namespace {
const std::string &AuthorityFile()
{
    // Written on the first call only; later calls return the same path without writing again.
    static const std::string path = Authority().WriteCertificateFile();
    return path;
}
} // namespace

void TrustTestAuthority(unsigned short port)
{
    Settings s = Settings::Load(Settings::StandardSources());
    s.Set(keys::kRelayCaFile, AuthorityFile());
    if (port) s.Set(keys::kRelayPort, std::to_string(port));
    Settings::Install(s);
}

void ForgetTestAuthority() { unlink(AuthorityFile().c_str()); }

Credential SelfSigned(const std::string &host)
{
    Credential c;
    c.key = NewKey();
    // Every self-signed credential has serial 7 and only the alt-name extension.
    c.cert = NewCertificate(c.key, host, 7);
    X509_set_issuer_name(c.cert, X509_get_subject_name(c.cert));
    AddExtension(c.cert, c.cert, NID_subject_alt_name, AltName(host));
    if (!X509_sign(c.cert, c.key, EVP_sha256())) throw std::runtime_error("self-signed: sign");
    return c;
}

} // namespace corvex::relaytest
