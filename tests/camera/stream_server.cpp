/*
 * Simulates a camera's HTTP stream endpoint for tests. Start opens a listening socket and an
 * accept thread, and each accepted connection gets its own thread running Serve. Serve reads one
 * request head, optionally checks Digest authentication against one-use nonces, then streams
 * multipart JPEG video or WAV audio. The StreamScenario filled through SetStreamKey steers
 * deliberate misbehaviour: silence, stalls, cut bodies, odd boundaries and unexpected statuses.
 * mutex_ guards stopping_, conns_ and nonces_, while cv_ and the eventfd let Stop wake sleeping
 * and polling threads; the destructor calls Stop.
 */
#include "tests/camera/stream_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "tests/camera/stream_jpeg.h"

namespace corvex::simcam {

// Per-connection record owned by conns_. Its own thread sets done as the last step after Serve
// returns, and only then may the accept loop or Stop join it and close fd.
struct StreamServer::Conn {
    int fd = -1;
    std::string peer; // address:port
    std::thread thread;
    std::atomic<bool> done{false};
};

namespace {

// Digest authentication compares these lowercase hex digests.
std::string Md5Hex(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The md5-sess branch of CheckAuthorization hashes these raw digest bytes rather than their hex
// form.
std::string Md5Raw(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char *>(digest), n);
}

std::string RandomHex(int bytes)
{
    // Each random byte becomes two hex characters, so RandomHex(16) yields 32 characters.
    std::vector<unsigned char> b(static_cast<std::size_t>(bytes));
    RAND_bytes(b.data(), bytes);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string Trim(std::string s)
{
    std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    // All-blank input gives an empty string. Otherwise b is found whenever a is, and the substring
    // runs from the first to the last non-blank character.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Parameters of an Authorization: Digest header, quoted or not.
std::map<std::string, std::string> DigestParams(const std::string &text)
{
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips blanks and commas between parameters.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        // Parsing stops when no '=' is left, so a trailing name without a value is dropped.
        std::size_t eq = text.find('=', i);
        if (eq == std::string::npos)
            break;
        std::string name = Trim(text.substr(i, eq - i));
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t v = eq + 1;
        while (v < text.size() && (text[v] == ' ' || text[v] == '\t'))
            ++v;
        std::string value;
        // A quoted value loses its quotes, and a backslash keeps the next character literally, so
        // realm="a\"b" gives a"b. An unclosed quote takes the rest of the text.
        if (v < text.size() && text[v] == '"') {
            std::size_t j = v + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                if (text[j] == '\\' && j + 1 < text.size())
                    ++j;
                value += text[j];
            }
            i = j + 1;
        } else {
            std::size_t comma = text.find(',', v);
            value = Trim(text.substr(v, comma == std::string::npos ? std::string::npos : comma - v));
            // An unquoted value runs to the next comma with blanks trimmed, so "nc=00000001,
            // qop=auth" gives nc 00000001 and qop auth.
            i = comma == std::string::npos ? text.size() : comma;
        }
        // Names are lowercased, so Username and username are the same key; a repeated name keeps
        // its last value.
        out[name] = value;
    }
    return out;
}

bool ParseLong(const std::string &s, long *out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // errno catches out-of-range numbers and *end catches trailing text such as "12ms". strtol
    // skips leading whitespace, so " 12" is accepted.
    if (errno || *end)
        return false;
    *out = v;
    return true;
}

bool ParseBool(const std::string &s, bool *out)
{
    // Only these six lowercase spellings are accepted; anything else, such as "Yes", fails.
    if (s == "yes" || s == "1" || s == "true") {
        *out = true;
        return true;
    }
    if (s == "no" || s == "0" || s == "false") {
        *out = false;
        return true;
    }
    return false;
}

std::string DateText()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Formats the current UTC time, not local time, for the Date header of each part.
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string TimestampText()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    char buf[40];
    // Seconds and microseconds since the epoch, with the microseconds zero-padded to six digits,
    // for example 12.000050.
    std::snprintf(buf, sizeof buf, "%lld.%06ld", static_cast<long long>(tv.tv_sec), static_cast<long>(tv.tv_usec));
    return buf;
}

} // namespace

const std::vector<const char *> &StreamKeys()
{
    // Each of these 21 keys has a branch in SetStreamKey.
    static const std::vector<const char *> keys = {
        "stream_listen",        "stream_auth",          "stream_silent",         "stream_after_login",
        "stream_realm",         "stream_qop",           "stream_algorithm",      "stream_opaque",
        "stream_challenge_line", "stream_size",         "stream_fps",            "stream_frames",
        "stream_picture",       "stream_boundary",      "stream_boundary_param", "stream_part_boundary",
        "stream_part_prefix",   "stream_content_length", "stream_body_size",     "stream_close_mid_body",
        "stream_stall_after",
    };
    return keys;
}

bool SetStreamKey(StreamScenario &s, const std::string &key, const std::string &value, std::string *error)
{
    // bad fills *error and returns false, so a branch can end with "|| bad()".
    auto bad = [&] {
        if (error)
            *error = "bad value for " + key + ": " + value;
        return false;
    };
    long n = 0;
    if (key == "stream_listen")
        return ParseBool(value, &s.listen) || bad();
    if (key == "stream_auth") {
        if (value != "digest" && value != "none")
            return bad();
        s.auth = value == "digest";
        return true;
    }
    if (key == "stream_silent")
        return ParseBool(value, &s.silent) || bad();
    if (key == "stream_after_login") {
        // The value must be an HTTP status from 100 to 599; Serve answers with it instead of 200
        // after a good login.
        if (!ParseLong(value, &n) || n < 100 || n > 599)
            return bad();
        s.afterLogin = static_cast<int>(n);
        return true;
    }
    if (key == "stream_realm") {
        s.realm = value;
        return true;
    }
    if (key == "stream_qop") {
        if (value != "auth" && value != "auth-int" && value != "none")
            return bad();
        // "none" is stored as an empty string. Serve then leaves qop out of the challenge, and
        // CheckAuthorization expects the response form without nc and cnonce.
        s.qop = value == "none" ? "" : value;
        return true;
    }
    if (key == "stream_algorithm") {
        if (value != "MD5" && value != "md5-sess" && value != "none")
            return bad();
        // An empty algorithm leaves it out of the challenge, and any algorithm a client sends must
        // then be MD5.
        s.algorithm = value == "none" ? "" : value;
        return true;
    }
    if (key == "stream_opaque")
        return ParseBool(value, &s.opaque) || bad();
    if (key == "stream_challenge_line") {
        if (!ParseLong(value, &n) || n < 2 || n > 20)
            return bad();
        s.challengeLine = static_cast<int>(n);
        return true;
    }
    if (key == "stream_size") {
        std::vector<std::pair<int, int>> sizes;
        std::size_t i = 0;
        // Reads a comma-separated WxH list. Because of <=, an empty value or a trailing comma
        // reaches sscanf as an empty item and fails. "640x480,320x240" stores two sizes that
        // successive video streams take in turn.
        while (i <= value.size()) {
            std::size_t comma = value.find(',', i);
            std::string one = value.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
            int w = 0, h = 0;
            char tail = 0;
            // Exactly 2 conversions means nothing followed the height; text such as "640x480p"
            // fills tail and is rejected.
            if (std::sscanf(one.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 8 || h < 8 || w > 4096 || h > 4096)
                return bad();
            sizes.emplace_back(w, h);
            if (comma == std::string::npos)
                break;
            i = comma + 1;
        }
        s.sizes = sizes;
        return true;
    }
    if (key == "stream_fps") {
        // An fps of 0 makes StreamVideo send frames without waiting between them.
        if (!ParseLong(value, &n) || n < 0 || n > 1000)
            return bad();
        s.fps = static_cast<int>(n);
        return true;
    }
    if (key == "stream_frames")
        return (ParseLong(value, &s.frames) && s.frames >= 0) || bad();
    if (key == "stream_picture") {
        if (value != "baseline" && value != "progressive" && value != "garbage")
            return bad();
        s.picture = value;
        return true;
    }
    if (key == "stream_boundary") {
        s.boundary = value;
        return true;
    }
    if (key == "stream_boundary_param") {
        if (value != "plain" && value != "quoted" && value != "semicolon" && value != "none")
            return bad();
        s.boundaryParam = value;
        return true;
    }
    if (key == "stream_part_boundary") {
        s.partBoundary = value;
        return true;
    }
    if (key == "stream_part_prefix") {
        // Exactly two characters, such as "--", which StreamVideo writes before each part's
        // boundary.
        if (value.size() != 2)
            return bad();
        s.partPrefix = value;
        return true;
    }
    if (key == "stream_content_length")
        return ParseBool(value, &s.contentLength) || bad();
    if (key == "stream_body_size")
        return (ParseLong(value, &s.bodySize) && s.bodySize >= 0 && s.bodySize <= 16 * 1024 * 1024) || bad();
    if (key == "stream_close_mid_body")
        return (ParseLong(value, &s.closeMidBody) && s.closeMidBody >= 0) || bad();
    if (key == "stream_stall_after")
        return (ParseLong(value, &s.stallAfter) && s.stallAfter >= 0) || bad();
    // An unknown key is an error rather than being ignored.
    if (error)
        *error = "unknown stream key " + key;
    return false;
}

std::string StreamServer::Secret(const std::string &password)
{
    // EVP_EncodeBlock writes four characters per three input bytes, rounded up, plus a NUL, so a
    // 4-byte password needs 9. The resize then drops the NUL.
    std::string out(4 * ((password.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(password.data()),
                                  static_cast<int>(password.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// CheckAuthorization hashes secret_, the Base64 form of the password, into HA1 in place of the
// password. opaque_ stays fixed for the server's lifetime.
StreamServer::StreamServer(StreamConfig config, StreamLogFn log)
    : config_(std::move(config)), log_(std::move(log)), secret_(Secret(config_.password)), opaque_(RandomHex(8))
{
}

StreamServer::~StreamServer() { Stop(); }

void StreamServer::Log(const std::string &event, std::vector<std::pair<std::string, std::string>> fields)
{
    if (log_)
        log_(event, fields);
}

bool StreamServer::Start(std::string *error)
{
    // With listen off, Start succeeds without a socket or thread, and Stop then has nothing to
    // close.
    if (!config_.scenario.listen)
        return true;
    // fail closes a half-opened socket, so a failed Start leaves listenFd_ at -1; the message uses
    // errno from the failing call.
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(config_.port);
    if (inet_pton(AF_INET, config_.address.c_str(), &addr.sin_addr) != 1) {
        // inet_pton does not set errno for a malformed string, so EINVAL is set for the message.
        errno = EINVAL;
        return fail("bad stream address");
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    int one = 1;
    // SO_REUSEADDR lets a new run bind a port whose old socket is still in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (listen(listenFd_, 16) != 0)
        return fail("listen");
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks a free port, which getsockname reads back into port_.
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail("eventfd");
    // The accept thread starts only after the eventfd exists, because AcceptLoop polls both
    // descriptors.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    Log("stream-listen", {{"port", std::to_string(port_)}});
    return true;
}

void StreamServer::Stop()
{
    {
        // stopping_ makes a second Stop return at once. Shutting down the sockets under the lock
        // wakes connection threads blocked in recv or send.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        for (auto &c : conns_)
            if (c->fd >= 0)
                shutdown(c->fd, SHUT_RDWR);
    }
    // Wakes threads sleeping in Pause, which return false once stopping_ is set.
    cv_.notify_all();
    if (wakeFd_ >= 0) {
        std::uint64_t v = 1;
        // Wakes the poll in AcceptLoop; the written count is ignored.
        [[maybe_unused]] ssize_t n = write(wakeFd_, &v, sizeof v);
    }
    // The accept thread is joined before conns_ is taken, so no connection can be added after the
    // swap.
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::unique_ptr<Conn>> conns;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        conns.swap(conns_);
    }
    // Connection threads are joined outside the lock, because they take mutex_ in Pause,
    // IssueNonce and TakeNonce.
    for (auto &c : conns) {
        if (c->thread.joinable())
            c->thread.join();
        if (c->fd >= 0)
            close(c->fd);
    }
    if (listenFd_ >= 0)
        close(listenFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

void StreamServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the eventfd ends the loop, including an error flag.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        // A failed accept is skipped, and the loop goes back to polling.
        if (fd < 0)
            continue;
        int one = 1;
        // TCP_NODELAY keeps small part headers and CRLFs from waiting to be combined with later
        // data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        const std::string from = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
        // The lock is held through thread creation, so Stop cannot swap conns_ between the
        // stopping_ check and push_back.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            close(fd);
            return;
        }
        // Finished connections give back their threads and descriptors.
        for (auto it = conns_.begin(); it != conns_.end();) {
            // done is set as the thread's last step, so this join waits at most for the lambda to
            // return.
            if ((*it)->done) {
                (*it)->thread.join();
                close((*it)->fd);
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
        auto conn = std::make_unique<Conn>();
        conn->fd = fd;
        conn->peer = from;
        // raw stays valid for the thread's life, because its unique_ptr is erased from conns_ only
        // after a join.
        Conn *raw = conn.get();
        conns_.push_back(std::move(conn));
        raw->thread = std::thread([this, raw] {
            Serve(raw);
            // Shutting the socket down before setting done ends the stream for the peer; only the
            // reaper or Stop closes the descriptor.
            shutdown(raw->fd, SHUT_RDWR);
            raw->done = true;
        });
    }
}

bool StreamServer::SendAll(int fd, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A partial send
        // continues from where it stopped.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool StreamServer::Pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns true when the whole time passed, and false as soon as stopping_ is set, even if it
    // was already set.
    return !cv_.wait_for(lock, time, [this] { return stopping_; });
}

std::string StreamServer::IssueNonce()
{
    std::string nonce = RandomHex(16);
    std::lock_guard<std::mutex> lock(mutex_);
    // Past 4096 stored nonces the whole table is dropped, so any older challenge then fails with
    // "nonce".
    if (nonces_.size() > 4096)
        nonces_.clear();
    // false marks a nonce that was issued but not yet used.
    nonces_[nonce] = false;
    return nonce;
}

bool StreamServer::TakeNonce(const std::string &nonce)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = nonces_.find(nonce);
    // An unknown or already-used nonce fails, so each nonce authorizes exactly one request.
    if (it == nonces_.end() || it->second)
        return false;
    it->second = true;
    return true;
}

// Empty when the Authorization header is good, else the reason.
std::string StreamServer::CheckAuthorization(const std::string &header, const std::string &path, std::string *user)
{
    // The scheme is matched case-insensitively, and the parameters start right after "Digest ".
    if (header.size() < 7 || strncasecmp(header.c_str(), "Digest ", 7) != 0)
        return "not-digest";
    auto p = DigestParams(header.substr(7));
    const StreamScenario &s = config_.scenario;
    *user = p["username"];
    if (p["username"] != config_.user)
        return "user";
    if (p["realm"] != s.realm)
        return "realm";
    if (p["uri"] != path)
        return "uri";
    if (s.opaque && p["opaque"] != opaque_)
        return "opaque";
    // A missing algorithm parameter is accepted. A present one must match case-insensitively, with
    // MD5 expected when the scenario sets none.
    if (p.count("algorithm") && strcasecmp(p["algorithm"].c_str(), s.algorithm.empty() ? "MD5" : s.algorithm.c_str()))
        return "algorithm";
    const std::string &nonce = p["nonce"];
    // HA1 is MD5(user:realm:secret_). For md5-sess it is rehashed from the raw HA1 bytes, the
    // nonce and the cnonce.
    std::string ha1 = Md5Hex(config_.user + ":" + s.realm + ":" + secret_);
    if (s.algorithm == "md5-sess")
        ha1 = Md5Hex(Md5Raw(config_.user + ":" + s.realm + ":" + secret_) + ":" + nonce + ":" + p["cnonce"]);
    std::string qop = p["qop"];
    std::string expected;
    // Without qop, the response is MD5(HA1:nonce:MD5("GET:" + path)). A client that sends a qop
    // anyway fails with "qop".
    if (s.qop.empty()) {
        if (!qop.empty())
            return "qop";
        expected = Md5Hex(ha1 + ":" + nonce + ":" + Md5Hex("GET:" + path));
    } else {
        if (qop != s.qop)
            return "qop";
        if (p["nc"].empty() || p["cnonce"].empty())
            return "nc-cnonce";
        std::string a2 = "GET:" + path;
        // For auth-int, A2 appends the hash of an empty body, since the request body is never
        // read.
        if (qop == "auth-int")
            a2 += ":" + Md5Hex("");
        expected = Md5Hex(ha1 + ":" + nonce + ":" + p["nc"] + ":" + p["cnonce"] + ":" + qop + ":" + Md5Hex(a2));
    }
    if (p["response"] != expected)
        return "response";
    // The nonce is consumed only after the response matches, so a wrong attempt leaves it usable.
    if (!TakeNonce(nonce))
        return "nonce";
    return {};
}

void StreamServer::Serve(Conn *conn)
{
    const int fd = conn->fd;
    // This local Log shadows the member and puts the peer first as the "src" field of every event.
    auto Log = [&](const std::string &event, std::vector<std::pair<std::string, std::string>> fields) {
        fields.insert(fields.begin(), {"src", conn->peer});
        this->Log(event, std::move(fields));
    };
    // With a 30-second receive timeout, a client that sends nothing is logged as "closed", because
    // recv then fails.
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The request head, up to 8 KiB.
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // The size is checked before each read, so the head can reach a little over 8 KiB plus one
        // buffer before it is rejected.
        if (head.size() > 8192) {
            Log("stream-request", {{"error", "head-too-long"}});
            return;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            Log("stream-request", {{"error", "closed"}});
            return;
        }
        head.append(buf, static_cast<std::size_t>(n));
    }
    // Keeps the final header line's CRLF, so every line the loop below reads ends with CRLF.
    head.resize(head.find("\r\n\r\n") + 2);
    const StreamScenario &s = config_.scenario;

    std::string method, path, authorization;
    {
        std::size_t eol = head.find("\r\n");
        std::string requestLine = head.substr(0, eol);
        std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
        // With fewer than two spaces, method and path stay empty and the request gets a 404.
        if (sp1 != std::string::npos && sp2 > sp1) {
            method = requestLine.substr(0, sp1);
            path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        std::size_t pos = eol + 2;
        while (pos < head.size()) {
            std::size_t e = head.find("\r\n", pos);
            std::string line = head.substr(pos, e - pos);
            // "> 14" requires at least one character after the colon; the header name matches in
            // any case.
            if (line.size() > 14 && strncasecmp(line.c_str(), "Authorization:", 14) == 0)
                authorization = Trim(line.substr(14));
            pos = e + 2;
        }
    }

    if (s.silent) {
        Log("stream-request", {{"path", path}, {"answer", "silent"}});
        // In silent mode the connection stays open without any answer until Stop.
        while (Pause(std::chrono::milliseconds(1000))) {
        }
        return;
    }
    auto answer = [&](int status, const char *reason) {
        std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                           "\r\nServer: corvex-simcam\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SendAll(fd, text.data(), text.size());
    };
    // Only GET of these two paths passes; any other request gets an empty 404.
    if (method != "GET" || (path != "/stream/getvideo" && path != "/stream/getaudio")) {
        Log("stream-request", {{"method", method}, {"path", path}, {"answer", "404"}});
        answer(404, "Not Found");
        return;
    }
    int status = 200;
    if (s.auth) {
        // A request with no Authorization header gets the reason "none" without calling
        // CheckAuthorization, so no nonce is consumed.
        std::string user, reason = authorization.empty() ? std::string("none") : CheckAuthorization(authorization, path, &user);
        Log("stream-request", {{"path", path}, {"auth", reason.empty() ? "ok" : reason}, {"user", user}});
        if (!reason.empty()) {
            // The challenge, on the line the scenario asks for.
            std::string challenge = "WWW-Authenticate: Digest realm=\"" + s.realm + "\"";
            if (!s.qop.empty())
                challenge += ", qop=\"" + s.qop + "\"";
            // Every challenge issues a fresh nonce.
            challenge += ", nonce=\"" + IssueNonce() + "\"";
            if (s.opaque)
                challenge += ", opaque=\"" + opaque_ + "\"";
            if (!s.algorithm.empty())
                challenge += ", algorithm=" + s.algorithm;
            const char *fillers[] = {"Server: corvex-simcam", "Content-Type: text/html", "Cache-Control: no-cache"};
            std::string text = "HTTP/1.1 401 Unauthorized\r\n";
            for (int line = 2; line < s.challengeLine; ++line)
                text += std::string(fillers[(line - 2) % 3]) + "\r\n";
            text += challenge + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SendAll(fd, text.data(), text.size());
            Log("stream-answer", {{"status", "401"}});
            return;
        }
        // After a good login the scenario can still answer a status other than 200.
        status = s.afterLogin;
    } else {
        Log("stream-request", {{"path", path}, {"auth", "off"}});
    }
    if (status != 200) {
        Log("stream-answer", {{"status", std::to_string(status)}});
        // Any status other than 503 and 403 gets the reason text "Unauthorized".
        answer(status, status == 503 ? "Service Unavailable" : status == 403 ? "Forbidden" : "Unauthorized");
        return;
    }
    Log("stream-answer", {{"status", "200"}, {"path", path}});
    if (path == "/stream/getvideo")
        StreamVideo(fd, streams_++);
    else
        StreamAudio(fd);
}

void StreamServer::StreamVideo(int fd, long streamIndex)
{
    const StreamScenario &s = config_.scenario;
    std::string contentType = "Content-Type: multipart/x-mixed-replace";
    // With "none", the boundary parameter is left out of Content-Type.
    if (s.boundaryParam == "plain")
        contentType += "; boundary=" + s.boundary;
    else if (s.boundaryParam == "quoted")
        contentType += "; boundary=\"" + s.boundary + "\"";
    else if (s.boundaryParam == "semicolon")
        contentType += "; boundary=" + s.boundary + "; charset=binary";
    std::string head = "HTTP/1.1 200 OK\r\nServer: corvex-simcam\r\nConnection: close\r\nCache-Control: no-cache\r\n" +
                       contentType + "\r\n\r\n";
    if (!SendAll(fd, head.data(), head.size()))
        return;

    // Sizes rotate by stream: with two sizes, streams 0, 2 and 4 get the first. SetStreamKey
    // stores at least one size whenever it stores a list.
    const auto size = s.sizes[static_cast<std::size_t>(streamIndex) % s.sizes.size()];
    TestPicture picture;
    picture.width = size.first;
    picture.height = size.second;
    picture.progressive = s.picture == "progressive";
    // An empty part boundary falls back to the header's boundary; a non-empty one lets the parts
    // disagree with the header.
    const std::string partBoundary = s.partBoundary.empty() ? s.boundary : s.partBoundary;
    // For example, fps 25 gives a period of 40000 microseconds.
    const auto period = s.fps > 0 ? std::chrono::microseconds(1000000 / s.fps) : std::chrono::microseconds(0);
    // Deadlines advance from the start by whole periods, so a slow frame shortens the next wait
    // instead of delaying every later frame.
    auto next = std::chrono::steady_clock::now();
    long sent = 0;
    for (;; ++sent) {
        if (s.frames >= 0 && sent >= s.frames)
            break;
        // A stall keeps the connection open without sending data until Stop.
        if (s.stallAfter >= 0 && sent >= s.stallAfter) {
            Log("stream-stall", {{"frames", std::to_string(sent)}});
            while (Pause(std::chrono::milliseconds(1000))) {
            }
            return;
        }
        std::vector<std::uint8_t> body;
        if (s.picture == "garbage")
            body.assign(static_cast<std::size_t>(1000 + sent % 7), static_cast<std::uint8_t>('A' + sent % 26));
        else
            body = MakeTestJpeg(picture, static_cast<unsigned>(sent));
        if (s.bodySize > 0 && static_cast<long>(body.size()) < s.bodySize)
            body.resize(static_cast<std::size_t>(s.bodySize), 0);
        std::string part = s.partPrefix + partBoundary + "\r\nContent-Type: image/jpeg\r\n";
        if (s.contentLength)
            part += "Content-length: " + std::to_string(body.size()) + "\r\n";
        part += "Date: " + DateText() + "\r\nX-Timestamp: " + TimestampText() + "\r\n\r\n";
        // From frame closeMidBody on, only half the body is sent and the stream ends, so the
        // client sees a short part.
        const bool cut = s.closeMidBody >= 0 && sent >= s.closeMidBody;
        if (!SendAll(fd, part.data(), part.size()) ||
            !SendAll(fd, body.data(), cut ? body.size() / 2 : body.size()))
            break;
        if (cut) {
            Log("stream-cut", {{"frames", std::to_string(sent)}});
            break;
        }
        // The CRLF closes each part before the next boundary.
        if (!SendAll(fd, "\r\n", 2))
            break;
        // frameSent receives the zero-based frame index once the part's closing CRLF is out.
        if (config_.frameSent)
            config_.frameSent(sent);
        if (period.count() > 0) {
            next += period;
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            // A late frame (wait of zero or less) goes out immediately, and Pause returning false
            // means Stop.
            if (wait.count() > 0 && !Pause(wait))
                break;
        } else {
            // Without pacing, the loop still checks stopping_ once per frame.
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
        }
    }
    Log("stream-end", {{"frames", std::to_string(sent)}});
}

void StreamServer::StreamAudio(int fd)
{
    const StreamScenario &s = config_.scenario;
    // 8000 samples a second, 16 bits, one channel.
    const std::uint8_t head[44] = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0,
                                   2, 0, 16, 0, 'd', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff};
    // There is no Content-Length; the audio ends when the connection closes.
    std::string answer = "HTTP/1.1 200 OK\r\nServer: corvex-simcam\r\nConnection: close\r\nContent-Type: audio/wav\r\n\r\n";
    if (!SendAll(fd, answer.data(), answer.size()) || !SendAll(fd, head, sizeof head))
        return;
    // 1600 bytes every 100 ms is 16000 bytes a second, which matches the rate of the header's
    // 16-bit mono samples.
    std::vector<std::uint8_t> chunk(1600);
    long sent = 0;
    // Here the frames setting caps the number of audio chunks, and a negative value means no
    // limit.
    for (; s.frames < 0 || sent < s.frames; ++sent) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(sent)) * 7);
        if (!SendAll(fd, chunk.data(), chunk.size()) || !Pause(std::chrono::milliseconds(100)))
            break;
    }
    Log("stream-end", {{"chunks", std::to_string(sent)}});
}

} // namespace corvex::simcam
