/*
 * Fills *randomValue from getrandom, looping until all its bytes arrive and retrying on EINTR; on
 * any other error it zeroes the output and returns errno.
 */
#include "windows/platform/crt_rand_s.h"

#include <cerrno>
#include <sys/random.h>

errno_t rand_s(unsigned int *randomValue)
{
    if (!randomValue)
        return EINVAL;
    unsigned int value = 0;
    unsigned char *p = reinterpret_cast<unsigned char *>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = getrandom(p + got, sizeof value - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *randomValue = 0;
            return errno;
        }
        got += static_cast<std::size_t>(n);
    }
    *randomValue = value;
    return 0;
}
