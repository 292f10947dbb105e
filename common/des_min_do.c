/*
 * Runs DES in ECB mode over a byte range, one 8-byte block at a time under a single key schedule,
 * and wipes each block copy, the schedule and the key copy before returning. Encryption
 * zero-completes a short last block and writes it whole; decryption reads whole blocks but writes
 * back only in_len bytes.
 */
#include "common/des_min_do.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/des.h>

int des_min_do(const unsigned char *in, int in_len, unsigned char *out, int out_cap,
               const unsigned char *key8, int encrypt)
{
    DES_key_schedule schedule;
    DES_cblock key;
    int blocks, i;

    if (in == NULL || out == NULL || key8 == NULL || in_len <= 0)
        return 0;
    /* out_cap - 8 < in_len, written so that it cannot overflow */
    if (out_cap < 8 || out_cap - 8 < in_len)
        return 0;

    memcpy(key, key8, sizeof key);
    DES_set_key_unchecked(&key, &schedule);

    /* Rounds up: in_len 37 gives 5 blocks, so encryption returns 40, which an out_cap of at least
       in_len + 8 always holds. */
    blocks = in_len / 8 + (in_len % 8 != 0);
    for (i = 0; i < blocks; ++i) {
        DES_cblock block_in, block_out;
        int offset = i * 8;
        int take = in_len - offset < 8 ? in_len - offset : 8;

        /* Each block's input is copied out before anything is written to out, which is what lets
           out alias in. */
        if (encrypt) {
            memset(block_in, 0, sizeof block_in);
            memcpy(block_in, in + offset, (size_t)take);
        } else {
            /* decrypting reads whole blocks: the caller's input holds them */
            memcpy(block_in, in + offset, sizeof block_in);
        }
        DES_ecb_encrypt(&block_in, &block_out, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        memcpy(out + offset, block_out, encrypt ? sizeof block_out : (size_t)take);
        OPENSSL_cleanse(block_in, sizeof block_in);
        OPENSSL_cleanse(block_out, sizeof block_out);
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(key, sizeof key);
    return encrypt ? blocks * 8 : in_len;
}
