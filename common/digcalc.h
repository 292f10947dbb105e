/* HTTP Digest request digests (RFC 2617, section 3.2.2). */
#ifndef CORVEX_COMMON_DIGCALC_H
#define CORVEX_COMMON_DIGCALC_H

#ifdef __cplusplus
extern "C" {
#endif

#define HASHLEN 16
#define HASHHEXLEN 32
typedef unsigned char HASH[HASHLEN];
typedef char HASHHEX[HASHHEXLEN + 1];

/* 32 lower-case hex digits, high half first, then a NUL. */
void CvtHex(const HASH bin, HASHHEX hex);

/*
 * H(A1) = MD5(user ":" realm ":" password); when `alg` starts with "md5-sess"
 * (case-sensitive) it becomes MD5(raw H(A1) ":" nonce ":" cnonce).
 * `alg` may be NULL; any other NULL text counts as empty.
 */
void DigestCalcHA1(const char *alg, const char *user, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, HASHHEX session_key);

/*
 * The request digest. `qop` may be empty (RFC 2069 form); a qop starting with
 * "auth-int" takes H(entity) into A2. NULL texts count as empty.
 */
void DigestCalcResponse(const HASHHEX ha1, const char *nonce, const char *nonce_count,
                        const char *cnonce, const char *qop, const char *method,
                        const char *digest_uri, const HASHHEX hentity, HASHHEX response);

#ifdef __cplusplus
}
#endif

#endif
