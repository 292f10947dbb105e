/* DES-ECB payload cipher of the KESL protocol, shared by both wizards. */
#ifndef CORVEX_COMMON_DES_MIN_DO_H
#define CORVEX_COMMON_DES_MIN_DO_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Transforms ceil(in_len / 8) independent 8-byte DES blocks (ECB) from `in`
 * to `out` under the 8 key bytes, without a key parity check.
 *
 * encrypt != 0: a short last block is completed with zero bytes; writes and
 *               returns ceil(in_len / 8) * 8.
 * encrypt == 0: reads whole blocks, writes exactly in_len bytes and returns
 *               in_len.
 *
 * Returns 0 and writes nothing for a null pointer, in_len <= 0, or
 * out_cap - 8 < in_len. `in` and `out` may be the same buffer.
 */
int des_min_do(const unsigned char *in, int in_len, unsigned char *out, int out_cap,
               const unsigned char *key8, int encrypt);

#ifdef __cplusplus
}
#endif

#endif
