/*
 * Computes HTTP Digest hashes with MD5. DigestCalcHA1 yields H(A1) as hex, DigestCalcResponse
 * hashes that hex with the nonce fields and a hex H(A2), and CvtHex turns each 16-byte result into
 * 32 hex characters.
 */
#include "common/digcalc.h"

#include <string.h>

#include "common/md5.h"

/* Feeds a NUL-terminated text without its NUL; a NULL text adds nothing, so it hashes like an
   empty one. */
static void Add(MD5Context *ctx, const char *text)
{
    if (text != NULL)
        MD5Update(ctx, text, strlen(text));
}

void CvtHex(const HASH bin, HASHHEX hex)
{
    static const char digits[] = "0123456789abcdef";
    int i;
    for (i = 0; i < HASHLEN; ++i) {
        hex[i * 2] = digits[(bin[i] >> 4) & 0xf];
        hex[i * 2 + 1] = digits[bin[i] & 0xf];
    }
    hex[HASHHEXLEN] = '\0';
}

void DigestCalcHA1(const char *alg, const char *user, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, HASHHEX session_key)
{
    MD5Context ctx;
    HASH ha1;

    MD5Init(&ctx);
    Add(&ctx, user);
    Add(&ctx, ":");
    Add(&ctx, realm);
    Add(&ctx, ":");
    Add(&ctx, password);
    MD5Final(ha1, &ctx);
    /* strncmp over 8 bytes makes this a prefix test, so any alg beginning with md5-sess selects
       the session form. */
    if (alg != NULL && strncmp(alg, "md5-sess", 8) == 0) {
        MD5Init(&ctx);
        /* The session hash takes the raw 16-byte H(A1), not its hex form. */
        MD5Update(&ctx, ha1, HASHLEN);
        Add(&ctx, ":");
        Add(&ctx, nonce);
        Add(&ctx, ":");
        Add(&ctx, cnonce);
        MD5Final(ha1, &ctx);
    }
    CvtHex(ha1, session_key);
}

void DigestCalcResponse(const HASHHEX ha1, const char *nonce, const char *nonce_count,
                        const char *cnonce, const char *qop, const char *method,
                        const char *digest_uri, const HASHHEX hentity, HASHHEX response)
{
    MD5Context ctx;
    HASH ha2, resp;
    HASHHEX ha2hex;

    MD5Init(&ctx);
    Add(&ctx, method);
    Add(&ctx, ":");
    Add(&ctx, digest_uri);
    /* Like the alg test, this is a prefix match on auth-int; hentity is fed as its hex text up to
       its NUL. */
    if (qop != NULL && strncmp(qop, "auth-int", 8) == 0) {
        Add(&ctx, ":");
        Add(&ctx, hentity);
    }
    MD5Final(ha2, &ctx);
    CvtHex(ha2, ha2hex);

    MD5Init(&ctx);
    /* Here H(A1) goes in as its 32 hex characters, the form DigestCalcHA1 writes. */
    MD5Update(&ctx, ha1, HASHHEXLEN);
    Add(&ctx, ":");
    Add(&ctx, nonce);
    Add(&ctx, ":");
    if (qop != NULL && *qop != '\0') {
        Add(&ctx, nonce_count);
        Add(&ctx, ":");
        Add(&ctx, cnonce);
        Add(&ctx, ":");
        Add(&ctx, qop);
        Add(&ctx, ":");
    }
    MD5Update(&ctx, ha2hex, HASHHEXLEN);
    MD5Final(resp, &ctx);
    CvtHex(resp, response);
}
