/*
 * Packet digest and the digest-and-cipher routines, over the shared MD5 and
 * the payload cipher des_min_do.
 */
#ifndef CORVEX_MAC_MD5_INTERFACE_H
#define CORVEX_MAC_MD5_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The MD5 digest of the bytes. */
void md5_make_digest(unsigned char digest[16], const void *bytes, uint32_t length);
/* 1 when the MD5 of the bytes equals the digest, else 0. */
int md5_verify_digest(const unsigned char digest[16], const void *bytes, uint32_t length);
/* HMAC-MD5 (RFC 2104). */
void hmac_md5(const unsigned char *text, int textLength, const unsigned char *key, int keyLength,
              unsigned char digest[16]);
/* DES-ECB in place; the length must be a multiple of 8 (else 0). The byte
 * count, or 0. */
int des_min_do_ex(unsigned char *buffer, int length, const unsigned char key[8], int encrypt);
/* DES-PCBC as OpenSSL's DES_pcbc_encrypt (key schedule without parity
 * check); returns 1. */
int des_min_do_pcbc(const unsigned char *in, unsigned char *out, long length, const unsigned char key[8],
                    const unsigned char iv[8], int encrypt);
/*
 * Encrypting: out = MD5(in) followed by in encrypted; 16 + the encrypted
 * length. Decrypting: the bytes behind the first 16 are decrypted into out
 * and checked against them; the decrypted length, or -1 when they differ,
 * when the input is not longer than its digest, or when out is too small
 * ("output buf too small.\r\n").
 */
int md5_des(const unsigned char *in, int inLength, unsigned char *out, int outCapacity, const unsigned char key[8],
            int encrypt);
/* Does nothing; 0. */
int file_md5_des(const char *in, const char *out, int encrypt);

#ifdef __cplusplus
}
#endif

#endif
