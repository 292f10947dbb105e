// The simulated camera's picture stream: HTTP on TCP 8080.
//
//   GET /stream/getvideo  ->  401 with a Digest challenge; the authorised
//                             request (on a new connection) gets 200 and a
//                             never-ending multipart stream of JPEG pictures
//   GET /stream/getaudio  ->  likewise, a WAVE header and PCM data
//
// The Digest secret is the Base64 form of the camera password. The server is
// a standard Digest server (it takes quoted values, as curl sends them) and
// loose where the camera is: it also takes the unquoted values the viewer
// sends. Each authorised request must use a nonce the server issued, once.
// Scenario knobs make the error paths of a client reachable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvex::simcam {

struct StreamScenario {
    bool listen = true;   // stream_listen = no: no listener (connections are refused)
    bool auth = true;     // stream_auth = none: 200 to the first request, no login
    bool silent = false;  // stream_silent = yes: accept, read the request, never answer
    int afterLogin = 200; // stream_after_login = 200|401|403|503: status of a good authorised request
    std::string realm = "IPCamera Login"; // stream_realm
    std::string qop = "auth";             // stream_qop = auth|auth-int|none
    std::string algorithm;                // stream_algorithm = MD5|md5-sess (none: not sent)
    bool opaque = true;                   // stream_opaque = no: no opaque in the challenge
    int challengeLine = 2;                // stream_challenge_line = N: line of the 401 answer (status line = 1)

    std::vector<std::pair<int, int>> sizes = {{320, 240}}; // stream_size = WxH[,WxH...]: one per stream in turn
    int fps = 10;          // stream_fps = N; 0: as fast as the socket takes them (flood)
    long frames = -1;      // stream_frames = N: close after N parts
    std::string picture = "baseline";   // stream_picture = baseline|progressive|garbage
    std::string boundary = "myboundary"; // stream_boundary
    std::string boundaryParam = "plain"; // stream_boundary_param = plain|quoted|semicolon|none
    std::string partBoundary;            // stream_part_boundary: a different boundary on the part lines
    std::string partPrefix = "--";       // stream_part_prefix: the two characters before it
    bool contentLength = true;           // stream_content_length = no: parts without Content-length
    long bodySize = 0;                   // stream_body_size = N: every body padded to N bytes (N >= picture)
    long closeMidBody = -1;              // stream_close_mid_body = N: after N parts, half a body, then close
    long stallAfter = -1;                // stream_stall_after = N: after N parts, keep the connection silent
};

// Reads one scenario key (without the "stream_" prefix check); false and
// *error when the value is bad or the key unknown.
bool SetStreamKey(StreamScenario &scenario, const std::string &key, const std::string &value, std::string *error);
// Every key SetStreamKey takes.
const std::vector<const char *> &StreamKeys();

struct StreamConfig {
    std::string address = "127.0.0.1"; // dotted IPv4 address to listen on
    std::uint16_t port = 8080;         // 0: any free port (tests on loopback)
    std::string user;                  // Digest user name
    std::string password;              // camera password; the secret is its Base64 form
    StreamScenario scenario;
    // Called on the stream's thread after each video part has gone out whole
    // (the frame's counter); for measurements of the path behind it.
    std::function<void(long frame)> frameSent;
};

// One event of the server, for the camera's log: a name and fields.
using StreamLogFn = std::function<void(const std::string &event,
                                       const std::vector<std::pair<std::string, std::string>> &fields)>;

class StreamServer {
public:
    StreamServer(StreamConfig config, StreamLogFn log = nullptr);
    ~StreamServer();
    StreamServer(const StreamServer &) = delete;
    StreamServer &operator=(const StreamServer &) = delete;

    // Opens the listener and starts the accept thread (nothing when the
    // scenario says no listener). False and *error when it cannot listen.
    bool Start(std::string *error);
    // Closes every connection and joins every thread.
    void Stop();
    std::uint16_t Port() const { return port_; }

    // The Base64 form of a password: the Digest secret.
    static std::string Secret(const std::string &password);

private:
    struct Conn;
    void AcceptLoop();
    void Serve(Conn *conn);
    bool SendAll(int fd, const void *data, std::size_t size);
    // Waits for the stop or the time; false when stopping.
    bool Pause(std::chrono::milliseconds time);
    std::string IssueNonce();
    bool TakeNonce(const std::string &nonce);
    std::string CheckAuthorization(const std::string &header, const std::string &path, std::string *user);
    void StreamVideo(int fd, long streamIndex);
    void StreamAudio(int fd);
    void Log(const std::string &event, std::vector<std::pair<std::string, std::string>> fields);

    StreamConfig config_;
    StreamLogFn log_;
    std::string secret_, opaque_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::map<std::string, bool> nonces_; // issued nonce -> used
    std::atomic<long> streams_{0};
};

} // namespace corvex::simcam
