// The camera's stream interface: HTTP on TCP 8080, "GET /stream/getvideo"
// (multipart JPEG) and "GET /stream/getaudio" (WAVE header and PCM), under
// HTTP Digest authentication whose secret is the Base64 form of the camera
// password.
//
// The routines here are the pure halves of the camera socket's stream
// operations (CQVCamSock): request and Authorization formatting, the Digest
// challenge, status and header lines, the multipart boundary, the first
// frame's size and the WAVE format. They read only the bytes they are given
// and write only inside the buffers they are given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows/platform/windef.h"

// Result codes of the transport and stream operations (negative = failure).
inline constexpr int CAMSOCK_E_NOBUFFER = -1;
inline constexpr int CAMSOCK_E_CLOSED = -2;
inline constexpr int CAMSOCK_E_NOADDRESS = -3;
inline constexpr int CAMSOCK_E_TIMEOUT = -4;
inline constexpr int CAMSOCK_E_SOCKET = -5;
inline constexpr int CAMSTREAM_E_UNAVAILABLE = -995;
inline constexpr int CAMSTREAM_E_AUTH = -996;
inline constexpr int CAMSTREAM_E_TOO_LARGE = -997;
inline constexpr int CAMSTREAM_E_FORMAT = -999;

// What the viewer shows for a stream.
enum CamStreamState : int {
    CAM_STREAM_OK = 0,
    CAM_STREAM_CONNECT_ERROR = 1,
    CAM_STREAM_AUTH_ERROR = 2,
    CAM_STREAM_UNAVAILABLE = 3,
};

// Buffer sizes (bytes of 8-bit text). A line buffer holds the line with its
// CR LF and one more byte for the terminating NUL.
inline constexpr int CAMSTREAM_REQUEST_SIZE = 512;    // request text with its NUL
inline constexpr int CAMSTREAM_AUTH_SIZE = 512;       // Authorization value with its NUL
inline constexpr int CAMSTREAM_OPEN_LINE = 512;       // longest answer line of the open, CR LF included
inline constexpr int CAMSTREAM_PART_LINE = 2920;      // longest part header line, CR LF included
inline constexpr int CAMSTREAM_BOUNDARY_SIZE = 256;   // boundary with its NUL
inline constexpr int CAMSTREAM_TEXT_SIZE = 64;        // Date / X-Timestamp with their NUL
inline constexpr int CAMSTREAM_FRAME_SIZE = 204800;   // one part body
inline constexpr int CAMSTREAM_BODY_READ = 2920;      // largest single body read
inline constexpr int CAMSTREAM_AUDIO_CHUNK = 512;     // one PCM read
inline constexpr int CAMSTREAM_WAVE_BUFFER = 2920;    // whole WAVE header
inline constexpr int CAMSTREAM_WAVE_MAX_FMT = CAMSTREAM_WAVE_BUFFER - 28;
inline constexpr int CAMSTREAM_CNONCE_LEN = 16;

// Largest picture the first-frame probe reports: each side up to 8192 and
// at most 16 Mpixel (64 MiB as 32-bit pixels). Anything beyond is refused.
inline constexpr std::uint32_t CAMSTREAM_MAX_SIDE = 8192;
inline constexpr std::uint64_t CAMSTREAM_MAX_PIXELS = 4096ull * 4096ull;

inline constexpr char CAMSTREAM_VIDEO_URI[] = "/stream/getvideo";
inline constexpr char CAMSTREAM_AUDIO_URI[] = "/stream/getaudio";
inline constexpr char CAMSTREAM_NONCE_COUNT[] = "00000001";

// The fields of a Digest challenge, pointing into the parsed line; null when
// the challenge lacks them.
struct DigestChallenge {
    char *realm = nullptr;
    char *qop = nullptr;
    char *nonce = nullptr;
    char *algorithm = nullptr;
    char *opaque = nullptr;
};

// Splits a "WWW-Authenticate: Digest ..." line in place. The line ends at
// its first CR, LF or NUL. Field names are compared case-sensitively at every
// position the scan reaches; a quoted value runs to its closing quote, any
// other value to the next comma or the end of the line. A line that does not
// begin with the Digest header leaves every field null.
void ParseDigestChallengeLine(char *line, DigestChallenge *fields);

// True when the three characters at offset 9 of the status line are `code`.
bool StatusLineIs(const char *line, int length, const char code[3]);

// True when the line begins with `name` (compared without regard to case).
bool LineStartsWithNoCase(const char *line, int length, const char *name);

// The boundary of a Content-Type line: after "boundary" (case-sensitive) and
// the next '=', up to the first ';', CR, LF or the end; quotes stay. Longer
// boundaries are cut to fit `size` - 1 characters. Empty when the line has no
// boundary parameter.
void ExtractBoundary(const char *line, char *boundary, std::size_t size);

// True when the part line carries the boundary from its third character on
// (the first two, normally "--", are not compared).
bool PartLineHasBoundary(const char *line, int length, const char *boundary);

// One part header line (with or without its CR LF): recognises
// "Content-length: ", "Date: " and "X-Timestamp: " without regard to case.
// The body length saturates instead of overflowing; the texts are cut to fit
// their buffers (CAMSTREAM_TEXT_SIZE each).
struct PartHeaders {
    std::int64_t contentLength = 0;
    char *date = nullptr;       // may be null: not kept
    char *timestamp = nullptr;  // may be null: not kept
};
void ParsePartHeaderLine(const char *line, int length, PartHeaders *headers);

// Walks a JPEG for its baseline start-of-frame marker. True with the size
// when one is found inside the bytes and within the caps above.
bool ProbeJpegSize(const BYTE *frame, int length, std::uint32_t *width, std::uint32_t *height);

// WAVE header pieces. The 20-byte head is "RIFF", size, "WAVEfmt ", fmt
// chunk size; CheckWaveHead gives that size (-1 when the tags differ or it
// lies outside 16..CAMSTREAM_WAVE_MAX_FMT).
int CheckWaveHead(const BYTE head[20]);
struct WaveFormat {
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    WORD bitsPerSample = 0;
};
bool ParseWaveFmt(const BYTE *fmt, int length, WaveFormat *format);

// 16 characters alternating a lower-case letter and a digit, starting with a
// letter, from the system's random source; then a NUL.
void MakeClientNonce(char cnonce[CAMSTREAM_CNONCE_LEN + 1]);

// The Digest Authorization value, its values without quotes, in the order
// username, realm, nonce, uri, response, opaque, qop, nc, cnonce. A challenge
// without opaque leaves opaque out; one without qop gives the RFC 2069 form
// (no qop, nc and cnonce). Length of the text, or -1 when it does not fit
// `size` bytes with its NUL or a value is missing (user, realm, nonce).
int FormatDigestAuthorization(char *out, std::size_t size, const char *user, const DigestChallenge &challenge,
                              const char *uri, const char *response, const char *cnonce);

// The request for `uri` with the Host header and, when given, the
// Authorization header. Length, or -1 when it does not fit `size` with its NUL.
int FormatStreamRequest(char *out, std::size_t size, const char *uri, const char *host, int port,
                        const char *authorization);

// The whole Digest computation of the open: H(A1), then the response over
// method GET, `uri`, nonce count 00000001 and the hex MD5 of the empty body.
void ComputeDigestResponse(const DigestChallenge &challenge, const char *user, const char *password,
                           const char *uri, const char *cnonce, char response[33]);
