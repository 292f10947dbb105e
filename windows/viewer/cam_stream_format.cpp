/*
 * Stateless helpers for the camera stream's HTTP text and media headers: they read a Digest
 * challenge, a status line, the multipart boundary and part headers, the JPEG frame size and the
 * WAVE format, and they build the client nonce, the Digest response, the Authorization value and
 * the GET request. ParseDigestChallengeLine cuts the line in place and points the DigestChallenge
 * fields into it, so that line must outlive the fields, which then feed ComputeDigestResponse and
 * FormatDigestAuthorization. Each writer fills a caller's buffer and leaves it empty when the text
 * would not fit.
 */
#include "windows/viewer/cam_stream_format.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/digcalc.h"
#include "common/md5.h"
#include "windows/platform/crt_rand_s.h"

namespace {

constexpr char kChallengeHead[] = "WWW-Authenticate: Digest ";
constexpr std::size_t kChallengeHeadLen = sizeof kChallengeHead - 1; // 25

// Copies at most size - 1 bytes of [text, text + length) and a NUL.
void CopyCut(char *out, std::size_t size, const char *text, std::size_t length)
{
    if (!out || size == 0)
        return;
    // Example: size 4 and length 10 copy 3 bytes and then a NUL.
    if (length > size - 1)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Length of a header line without its line end (CR, LF or NUL stop it).
std::size_t TextLength(const char *line, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && line[n] != '\r' && line[n] != '\n' && line[n] != '\0')
        ++n;
    return n;
}

} // namespace

void ParseDigestChallengeLine(char *line, DigestChallenge *fields)
{
    if (!line || !fields)
        return;
    // A value ends at the line end: nothing of a following line leaks in.
    line[std::strcspn(line, "\r\n")] = '\0';
    const std::size_t length = std::strlen(line);
    // Something must follow the head, which matches in any case; the field names below match only
    // in lower case.
    if (length <= kChallengeHeadLen || strncasecmp(line, kChallengeHead, kChallengeHeadLen) != 0)
        return;

    struct Name {
        const char *text;
        std::size_t length;
        char *DigestChallenge::*field;
    };
    // Each entry holds a field prefix, its length and the DigestChallenge member that receives a
    // pointer into the line.
    static const Name names[] = {
        {"realm=", 6, &DigestChallenge::realm},         {"qop=", 4, &DigestChallenge::qop},
        {"nonce=", 6, &DigestChallenge::nonce},         {"algorithm=", 10, &DigestChallenge::algorithm},
        {"opaque=", 7, &DigestChallenge::opaque},
    };

    char *const end = line + length;
    char *p = line + kChallengeHeadLen;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p >= end)
            break;
        for (const Name &name : names) {
            // p may sit on a NUL written by an earlier match: that compares unequal.
            if (static_cast<std::size_t>(end - p) < name.length || std::strncmp(p, name.text, name.length) != 0)
                continue;
            char *value = p + name.length;
            // A quoted value runs to its closing quote, else to the next comma, else to the line
            // end. An opening quote with no closing one falls to the comma case and keeps the
            // quote.
            char *close = (*value == '"') ? std::strchr(value + 1, '"') : nullptr;
            if (close) {
                fields->*name.field = value + 1;
                *close = '\0';
                p = close;
            } else if (char *comma = std::strchr(value, ','); comma) {
                fields->*name.field = value;
                *comma = '\0';
                p = comma;
            } else {
                fields->*name.field = value;
                // Set one short of the end so that the step below reaches end and stops the loop.
                p = end - 1;
            }
        }
        // Passes the NUL just written, or any byte that began no field, so separators such as
        // commas are passed one byte per round.
        ++p;
    }
}

bool StatusLineIs(const char *line, int length, const char code[3])
{
    // The code sits at offset 9 of a line such as "HTTP/1.1 401", which is exactly 12 characters.
    return line && length >= 12 && std::memcmp(line + 9, code, 3) == 0;
}

bool LineStartsWithNoCase(const char *line, int length, const char *name)
{
    const std::size_t n = std::strlen(name);
    return line && length >= 0 && static_cast<std::size_t>(length) >= n && strncasecmp(line, name, n) == 0;
}

void ExtractBoundary(const char *line, char *boundary, std::size_t size)
{
    if (!boundary || size == 0)
        return;
    boundary[0] = '\0';
    if (!line)
        return;
    // The first "boundary" (case-sensitive) counts; the value after its '=' is copied as it
    // stands, up to ';', CR or LF, so "...; boundary=myb" gives "myb".
    const char *b = std::strstr(line, "boundary");
    if (!b)
        return;
    const char *eq = std::strchr(b, '=');
    if (!eq)
        return;
    const char *value = eq + 1;
    CopyCut(boundary, size, value, std::strcspn(value, ";\r\n"));
}

bool PartLineHasBoundary(const char *line, int length, const char *boundary)
{
    if (!line || length < 0)
        return false;
    const std::size_t blen = boundary ? std::strlen(boundary) : 0;
    // With no boundary known, every line counts as a delimiter.
    if (blen == 0)
        return true;
    if (static_cast<std::size_t>(length) < 2 + blen)
        return false;
    // The first two bytes (the "--" of "--myb") are skipped and not checked.
    return std::memcmp(line + 2, boundary, blen) == 0;
}

void ParsePartHeaderLine(const char *line, int length, PartHeaders *headers)
{
    if (!line || length <= 0 || !headers)
        return;
    const std::size_t n = static_cast<std::size_t>(length);
    auto starts = [&](const char *name, std::size_t nameLength) {
        return n >= nameLength && strncasecmp(line, name, nameLength) == 0;
    };
    if (starts("Content-length: ", 16)) {
        // A decimal number as atoi reads it, saturating rather than wrapping.
        std::size_t i = 16;
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < n && (line[i] == '+' || line[i] == '-'))
            negative = line[i++] == '-';
        std::int64_t value = 0;
        for (; i < n && line[i] >= '0' && line[i] <= '9'; ++i)
            value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (line[i] - '0');
        headers->contentLength = negative ? -value : value;
    } else if (starts("Date: ", 6)) {
        // Date and timestamp are kept only when the caller gave buffers, cut at the line end and
        // to CAMSTREAM_TEXT_SIZE - 1 characters.
        if (headers->date)
            CopyCut(headers->date, CAMSTREAM_TEXT_SIZE, line + 6, TextLength(line + 6, n - 6));
    } else if (starts("X-Timestamp: ", 13)) {
        if (headers->timestamp)
            CopyCut(headers->timestamp, CAMSTREAM_TEXT_SIZE, line + 13, TextLength(line + 13, n - 13));
    }
}

bool ProbeJpegSize(const BYTE *frame, int length, std::uint32_t *width, std::uint32_t *height)
{
    if (!frame || length < 2)
        return false;
    const std::size_t n = static_cast<std::size_t>(length);
    auto be16 = [&](std::size_t at) { return static_cast<std::uint32_t>(frame[at] << 8 | frame[at + 1]); };
    std::size_t i = 0;
    while (n - i >= 2) {
        // Bytes that start no marker, fill bytes (FF FF) and the start-of-image marker are passed
        // one byte at a time.
        if (frame[i] != 0xFF || frame[i + 1] == 0xFF || frame[i + 1] == 0xD8) {
            ++i;
            continue;
        }
        const BYTE marker = frame[i + 1];
        // The end of the image came before any SOF0, so there is no size.
        if (marker == 0xD9)
            return false;
        if (marker == 0xC0) {
            if (n - i < 9)
                return false;
            // SOF0 is FF C0, a two-byte length, a precision byte, then height and width
            // big-endian; bytes 01 E0 02 80 give 480 by 640.
            const std::uint32_t h = be16(i + 5), w = be16(i + 7);
            if (w == 0 || h == 0 || w > CAMSTREAM_MAX_SIDE || h > CAMSTREAM_MAX_SIDE ||
                static_cast<std::uint64_t>(w) * h > CAMSTREAM_MAX_PIXELS)
                return false;
            if (width)
                *width = w;
            if (height)
                *height = h;
            return true;
        }
        if (n - i < 4)
            return false;
        // A segment's length counts itself but not its two marker bytes.
        const std::size_t step = 2 + static_cast<std::size_t>(be16(i + 2));
        if (step > n - i)
            return false;
        i += step;
    }
    return false;
}

int CheckWaveHead(const BYTE head[20])
{
    if (!head || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVEfmt ", 8) != 0)
        return -1;
    // The fmt chunk's little-endian size sits at bytes 16 to 19; the RIFF size at 4 to 7 is not
    // read. The caller reads that many fmt bytes next.
    const std::uint32_t size = static_cast<std::uint32_t>(head[16]) | static_cast<std::uint32_t>(head[17]) << 8 |
                               static_cast<std::uint32_t>(head[18]) << 16 | static_cast<std::uint32_t>(head[19]) << 24;
    if (size < 16 || size > static_cast<std::uint32_t>(CAMSTREAM_WAVE_MAX_FMT))
        return -1;
    return static_cast<int>(size);
}

bool ParseWaveFmt(const BYTE *fmt, int length, WaveFormat *format)
{
    if (!fmt || length < 16 || !format)
        return false;
    // Little-endian fields at the standard fmt offsets: channels at 2, rate at 4, bits per sample
    // at 14; the format tag and block fields are not read.
    format->channels = static_cast<WORD>(fmt[2] | fmt[3] << 8);
    format->samplesPerSec = static_cast<DWORD>(fmt[4]) | static_cast<DWORD>(fmt[5]) << 8 |
                            static_cast<DWORD>(fmt[6]) << 16 | static_cast<DWORD>(fmt[7]) << 24;
    format->bitsPerSample = static_cast<WORD>(fmt[14] | fmt[15] << 8);
    return true;
}

void MakeClientNonce(char cnonce[CAMSTREAM_CNONCE_LEN + 1])
{
    for (int i = 0; i < CAMSTREAM_CNONCE_LEN; ++i) {
        unsigned int r = 0;
        // Rejection keeps the letters and digits evenly likely.
        const unsigned int range = (i % 2 == 0) ? 26u : 10u;
        // For range 10, UINT32_MAX % 10 is 5, so draws from 4294967290 up are redrawn and each
        // digit gets equal counts.
        const unsigned int limit = UINT32_MAX - UINT32_MAX % range;
        do {
            if (rand_s(&r) != 0)
                r = 0; // no random source: the run fails its login visibly, never weakly
        } while (r >= limit);
        cnonce[i] = static_cast<char>((i % 2 == 0 ? 'a' : '0') + r % range);
    }
    cnonce[CAMSTREAM_CNONCE_LEN] = '\0';
}

int FormatDigestAuthorization(char *out, std::size_t size, const char *user, const DigestChallenge &c,
                              const char *uri, const char *response, const char *cnonce)
{
    if (!out || size == 0)
        return -1;
    out[0] = '\0';
    if (!user || !c.realm || !c.nonce || !uri || !response || !cnonce)
        return -1;
    std::size_t used = 0;
    // snprintf returns the length it wanted, so used reaching size marks truncation; an error also
    // jumps to size, and that stops the later appends.
    auto advance = [&](int n) { used = (n < 0 || used >= size) ? size : used + static_cast<std::size_t>(n); };
    // Values go in exactly as given, without added quotes.
    advance(std::snprintf(out, size, "Digest username=%s, realm=%s, nonce=%s, uri=%s, response=%s", user, c.realm,
                          c.nonce, uri, response));
    if (c.opaque && used < size)
        advance(std::snprintf(out + used, size - used, ", opaque=%s", c.opaque));
    if (c.qop && used < size)
        advance(std::snprintf(out + used, size - used, ", qop=%s, nc=%s, cnonce=%s", c.qop, CAMSTREAM_NONCE_COUNT,
                              cnonce));
    // A cut header is never returned: the buffer is cleared and -1 reported.
    if (used >= size) {
        out[0] = '\0';
        return -1;
    }
    return static_cast<int>(used);
}

int FormatStreamRequest(char *out, std::size_t size, const char *uri, const char *host, int port,
                        const char *authorization)
{
    if (!out || size == 0 || !uri || !host)
        return -1;
    const int n = authorization
                      ? std::snprintf(out, size, "GET %s HTTP/1.1\r\nHost: %s:%d\r\nAuthorization: %s\r\n\r\n", uri,
                                      host, port, authorization)
                      : std::snprintf(out, size, "GET %s HTTP/1.1\r\nHost: %s:%d\r\n\r\n", uri, host, port);
    // A negative result or one at least size long means the request did not fit.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return -1;
    }
    return n;
}

void ComputeDigestResponse(const DigestChallenge &c, const char *user, const char *password, const char *uri,
                           const char *cnonce, char response[33])
{
    // H(entity): the requests have no body.
    MD5Context ctx;
    unsigned char empty[16];
    MD5Init(&ctx);
    // MD5 of no input, turned to hex below, serves as H(entity).
    MD5Final(empty, &ctx);
    HASHHEX hentity, ha1;
    CvtHex(empty, hentity);
    DigestCalcHA1(c.algorithm, user, c.realm, password, c.nonce, cnonce, ha1);
    // Without qop an empty string is passed, while the nonce count and cnonce are passed anyway.
    DigestCalcResponse(ha1, c.nonce, CAMSTREAM_NONCE_COUNT, cnonce, c.qop ? c.qop : "", "GET", uri, hentity,
                       response);
}
