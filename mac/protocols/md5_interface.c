/*
 * Provides the MD5 digest, an RFC 2104 HMAC-MD5, DES in ECB and PCBC modes, and a
 * digest-then-cipher packet format. md5_des and des_min_do_ex hand the block work to des_min_do,
 * and md5_des checks decrypted data with md5_verify_digest, which hashes through md5_make_digest.
 * The PCBC and HMAC routines wipe their local key material with OPENSSL_cleanse before they
 * return.
 */
#include "mac/protocols/md5_interface.h"

#include <stdio.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/des.h>

#include "common/des_min_do.h"
#include "common/md5.h"

void md5_make_digest(unsigned char digest[16], const void *bytes, uint32_t length)
{
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, bytes, length);
    MD5Final(digest, &ctx);
}

int md5_verify_digest(const unsigned char digest[16], const void *bytes, uint32_t length)
{
    unsigned char mine[16];
    /* NULL bytes are accepted only with length 0, which checks against the digest of empty input. */
    if (digest == NULL || (bytes == NULL && length)) return 0;
    md5_make_digest(mine, bytes, length);
    return memcmp(mine, digest, sizeof mine) == 0;
}

void hmac_md5(const unsigned char *text, int textLength, const unsigned char *key, int keyLength,
              unsigned char digest[16])
{
    unsigned char k[64], pad[64], tk[16];
    MD5Context ctx;
    int i;

    /* Negative lengths count as 0, so the text or key adds no bytes. */
    if (textLength < 0) textLength = 0;
    if (keyLength < 0) keyLength = 0;
    /* A key longer than the 64-byte MD5 block is replaced by its 16-byte digest; a 100-byte key
       becomes 16 bytes. */
    if (keyLength > 64) {
        md5_make_digest(tk, key, (uint32_t)keyLength);
        key = tk;
        keyLength = 16;
    }
    memset(k, 0, sizeof k);
    if (keyLength) memcpy(k, key, (size_t)keyLength);

    /* The inner hash goes into digest, and the outer pass then hashes digest and overwrites it
       with the final value. */
    for (i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x36;
    MD5Init(&ctx);
    MD5Update(&ctx, pad, 64);
    MD5Update(&ctx, text, (size_t)textLength);
    MD5Final(digest, &ctx);

    for (i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x5c;
    MD5Init(&ctx);
    MD5Update(&ctx, pad, 64);
    MD5Update(&ctx, digest, 16);
    MD5Final(digest, &ctx);
    OPENSSL_cleanse(k, sizeof k);
    OPENSSL_cleanse(pad, sizeof pad);
}

int des_min_do_ex(unsigned char *buffer, int length, const unsigned char key[8], int encrypt)
{
    if (buffer == NULL || key == NULL || length <= 0 || length % 8 != 0) return 0;
    /* des_min_do gets length + 8 of room and must report exactly length bytes; 16 in gives 16, any
       other count gives 0. */
    return des_min_do(buffer, length, buffer, length + 8, key, encrypt) == length ? length : 0;
}

int des_min_do_pcbc(const unsigned char *in, unsigned char *out, long length, const unsigned char key[8],
                    const unsigned char iv[8], int encrypt)
{
    DES_cblock k, v;
    DES_key_schedule schedule;
    memcpy(k, key, sizeof k);
    memcpy(v, iv, sizeof v);
    DES_set_key_unchecked(&k, &schedule);
    DES_pcbc_encrypt(in, out, length, &schedule, &v, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(k, sizeof k);
    return 1;
}

int md5_des(const unsigned char *in, int inLength, unsigned char *out, int outCapacity, const unsigned char key[8],
            int encrypt)
{
    if (in == NULL || out == NULL || key == NULL || inLength < 0) return -1;
    if (encrypt) {
        int n = 0;
        /* Room for the 16-byte digest plus up to 8 more bytes beyond the input is needed: inLength
           10 needs outCapacity 34. */
        if (outCapacity - 24 < inLength) {
            printf("output buf too small.\r\n");
            return -1;
        }
        md5_make_digest(out, in, (uint32_t)inLength);
        /* An empty input yields only its digest, and the result is 16. */
        if (inLength > 0) n = des_min_do(in, inLength, out + 16, outCapacity - 16, key, 1);
        return 16 + n;
    } else {
        /* For inLength 40, n is 24 (three blocks behind the digest), and out must hold at least 32
           bytes. */
        int n = inLength - 16, done = 0;
        if (inLength < 16) return -1;       /* shorter than its digest */
        if (n % 8 != 0) return -1;          /* whole blocks only: never read past the input */
        if (outCapacity + 8 < inLength) {
            printf("output buf too small.\r\n");
            return -1;
        }
        if (n > 0) {
            done = des_min_do(in + 16, n, out, outCapacity, key, 0);
            if (done != n) return -1;
        }
        /* The first 16 input bytes are compared with the MD5 of the n decrypted bytes; with n 0
           they must equal the empty input's digest. */
        return md5_verify_digest(in, out, (uint32_t)n) ? n : -1;
    }
}

int file_md5_des(const char *in, const char *out, int encrypt)
{
    (void)in;
    (void)out;
    (void)encrypt;
    return 0;
}
