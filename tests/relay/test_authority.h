// A certificate authority made at test time, for the rendezvous test peer:
// nothing of it is kept on disk beyond the test's own temporary folder.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace corvex::relaytest {

struct Credential {
    X509 *cert = nullptr;
    EVP_PKEY *key = nullptr;
    Credential() = default;
    Credential(const Credential &) = delete;
    Credential &operator=(const Credential &) = delete;
    Credential(Credential &&o) noexcept : cert(o.cert), key(o.key) { o.cert = nullptr, o.key = nullptr; }
    ~Credential();
};

class TestAuthority {
public:
    // A new CA key (P-256) and self-signed certificate.
    TestAuthority();
    // A server certificate for this host (a dotted address becomes an IP
    // name, anything else a DNS name), signed by this authority.
    Credential Issue(const std::string &host) const;
    // The authority's certificate in PEM form.
    std::string CertificatePem() const;
    // Writes the PEM into a new temporary file and returns its path.
    std::string WriteCertificateFile() const;
    const Credential &Root() const { return root_; }

private:
    Credential root_;
};

// The process's own test authority, made on first use.
const TestAuthority &Authority();
// Installs settings in which the relay trusts that authority (its certificate
// in a temporary file) and, when port is not 0, speaks to that service port.
void TrustTestAuthority(unsigned short port = 0);
// Removes the temporary certificate file.
void ForgetTestAuthority();

// A self-signed certificate for host that no authority vouches for.
Credential SelfSigned(const std::string &host);

} // namespace corvex::relaytest
