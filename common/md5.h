/* MD5 message digest (RFC 1321). */
#ifndef CORVEX_COMMON_MD5_H
#define CORVEX_COMMON_MD5_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Caller-owned context; MD5Final also leaves the digest in `digest`. */
typedef struct MD5Context {
    uint32_t count[2];        /* bits so far, low word first */
    uint32_t state[4];        /* chaining values A, B, C, D */
    unsigned char buffer[64]; /* pending input block */
    unsigned char digest[16];
} MD5Context;

void MD5Init(MD5Context *ctx);
void MD5Update(MD5Context *ctx, const void *data, size_t len);
void MD5Final(unsigned char digest[16], MD5Context *ctx);

#ifdef __cplusplus
}
#endif

#endif
