/*
 * Thin wrappers over POSIX and Linux calls: UDP, TCP and local sockets, child processes, signals,
 * System V semaphores, shared memory and message queues, plus small text and time helpers. Most
 * wrappers return the system call's result and leave errno as the call set it, retrying on EINTR
 * where they wait. Socket helpers store the source line of the step they start in one process-wide
 * atomic, which simpleSocketErrLine reads back after a failure. Time-outs are struct timeval
 * values passed to select, and a null time-out means block.
 */
#define _GNU_SOURCE
#include "mac/protocols/ZovCommonLib.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Shared by all threads with relaxed ordering, so it holds the last step begun by any thread, not
   necessarily the caller's own. */
static atomic_int g_errLine;

#define MARK() atomic_store_explicit(&g_errLine, __LINE__, memory_order_relaxed)

int simpleSocketErrLine(void)
{
    return atomic_load_explicit(&g_errLine, memory_order_relaxed);
}

/* Waits until the socket is readable (or writable too when `write`); 1 when
 * it is, 0 when the time-out passed, -1 on failure. */
static int wait_ready(int sock, const struct timeval *timeout, int write)
{
    fd_set rd, wr;
    struct timeval copy;
    int r;

    /* FD_SET on a descriptor at or above FD_SETSIZE would write past the fd_set, so such
       descriptors fail with EBADF. */
    if (sock < 0 || sock >= FD_SETSIZE) {
        errno = EBADF;
        return -1;
    }
    do {
        FD_ZERO(&rd);
        FD_ZERO(&wr);
        FD_SET(sock, &rd);
        if (write) FD_SET(sock, &wr);
        /* select may change the timeval it is given, so each try works on a fresh copy; after
           EINTR the full time-out starts again. */
        copy = *timeout;
        r = select(sock + 1, &rd, write ? &wr : NULL, NULL, &copy);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return r;
    return FD_ISSET(sock, &rd) || (write && FD_ISSET(sock, &wr)) ? 1 : -1;
}

static int fill_address(struct sockaddr_in *addr, const char *ip, uint16_t port)
{
    memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_port = htons(port);
    /* inet_pton accepts only dotted-quad text, so host names and a null ip fail with EINVAL. */
    if (ip == NULL || inet_pton(AF_INET, ip, &addr->sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

int simpleSocketCreate_udp(void)
{
    MARK();
    return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

int simpleSocketCreate_tcp(void)
{
    MARK();
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int simpleSocketBind_udp(int sock, uint16_t port)
{
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    MARK();
    return bind(sock, (struct sockaddr *)&addr, sizeof addr);
}

ssize_t simpleSocketSendto_udp(int sock, const char *ip, uint16_t port, const void *bytes, size_t length)
{
    struct sockaddr_in addr;
    /* The broadcast option is turned on only for this exact text and stays on for the socket
       afterwards. */
    if (ip != NULL && strcmp(ip, "255.255.255.255") == 0) {
        int on = 1;
        MARK();
        if (setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return -1;
    }
    MARK();
    if (fill_address(&addr, ip, port) != 0) return -1;
    MARK();
    return sendto(sock, bytes, length, MSG_NOSIGNAL, (struct sockaddr *)&addr, sizeof addr);
}

ssize_t simpleSocketReceiveFrom_udp(int sock, const char *ip, struct sockaddr_in *addr, void *buffer, size_t size,
                                    const struct timeval *timeout)
{
    socklen_t len = sizeof *addr;
    ssize_t r;

    if (addr == NULL || buffer == NULL) {
        errno = EINVAL;
        return -1;
    }
    memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    if (ip != NULL && *ip != '\0' && inet_pton(AF_INET, ip, &addr->sin_addr) != 1) addr->sin_addr.s_addr = 0;
    if (timeout != NULL) {
        int ready;
        MARK();
        ready = wait_ready(sock, timeout, 0);
        if (ready <= 0) return ready;
    }
    MARK();
    /* recvfrom overwrites addr with the sender's address and len with its size. */
    do {
        r = recvfrom(sock, buffer, size, 0, (struct sockaddr *)addr, &len);
    } while (r < 0 && errno == EINTR);
    return r;
}

int simpleSocketConnect_internet(int sock, const char *ip, uint16_t port, const struct timeval *timeout)
{
    struct sockaddr_in addr;
    int flags, r, pending = 0, result = -1, saved;
    socklen_t len = sizeof pending;

    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = ip ? inet_addr(ip) : INADDR_NONE;
    MARK();
    if (addr.sin_addr.s_addr == INADDR_NONE) { /* not an address: never the broadcast */
        errno = EINVAL;
        return -1;
    }
    /* Without a time-out the socket's own blocking mode governs the connect. */
    if (timeout == NULL) return connect(sock, (struct sockaddr *)&addr, sizeof addr);

    /* With a time-out the socket is made non-blocking, the connect is started, writability is
       awaited, and SO_ERROR tells whether it succeeded; a time-out sets errno to ETIME. */
    flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
    MARK();
    r = connect(sock, (struct sockaddr *)&addr, sizeof addr);
    if (r == 0) {
        result = 0;
    } else if (errno == EINPROGRESS) {
        MARK();
        r = wait_ready(sock, timeout, 1);
        if (r == 0) {
            errno = ETIME;
        } else if (r > 0) {
            MARK();
            if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &len) == 0) {
                if (pending == 0)
                    result = 0;
                else
                    errno = pending;
            }
        }
    }
    /* Restoring the original flags could change errno, so the connect's errno is saved and put
       back. */
    saved = errno;
    fcntl(sock, F_SETFL, flags);
    errno = saved;
    return result;
}

ssize_t simpleSocketWrite_tcp(int sock, const void *bytes, size_t length)
{
    MARK();
    /* send rather than write: a closed peer gives EPIPE, never SIGPIPE. */
    return send(sock, bytes, length, MSG_NOSIGNAL);
}

ssize_t simpleSocketRead_tcp(int sock, void *buffer, size_t size, const struct timeval *timeout)
{
    ssize_t r;
    if (buffer == NULL) {
        errno = EINVAL;
        return -1;
    }
    /* A time-out returns 0, the same value as end of stream, after printing a marker to stdout. */
    if (timeout != NULL) {
        int ready;
        MARK();
        ready = wait_ready(sock, timeout, 0);
        if (ready < 0) return -1;
        if (ready == 0) {
            fputs("\n***Timeout***\n", stdout);
            fflush(stdout);
            return 0;
        }
    }
    MARK();
    do {
        r = read(sock, buffer, size);
    } while (r < 0 && errno == EINTR);
    return r;
}

int simpleSocketClose(int sock)
{
    MARK();
    if (sock >= 0) close(sock);
    return 0;
}

int randInt(int a, int b)
{
    long long lo, hi;
    double r;
    if (a == b) return a;
    lo = a < b ? a : b;
    hi = a < b ? b : a;
    /* Example: a = 3, b = 5 gives a span of 3; r in [0, 1) scales to offset 0, 1 or 2, so the
       result is 3, 4 or 5. */
    r = (double)rand() / 2147483648.0; /* [0, 1) */
    return (int)(lo + (long long)((double)(hi - lo + 1) * r));
}

/* ---- process, signal and text utilities ---- */

int errPrintf(const char *format, ...)
{
    /* Output longer than 1023 bytes is cut; write goes straight to descriptor 2, bypassing stdio
       buffers. */
    char text[1024];
    va_list ap;
    int n;
    va_start(ap, format);
    n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0) return -1;
    if ((size_t)n >= sizeof text) n = sizeof text - 1;
    return (int)write(STDERR_FILENO, text, (size_t)n);
}

int execFormatCmd(const char *format, ...)
{
    char command[256];
    va_list ap;
    int n;
    va_start(ap, format);
    n = vsnprintf(command, sizeof command, format, ap);
    va_end(ap);
    if (n < 0) return -1;
    if ((size_t)n >= sizeof command) {
        errno = E2BIG; /* never run a cut command line */
        return -1;
    }
    return systemEx(command);
}

/* A null command returns 0; otherwise the result is the raw waitpid status, which holds 127 as the
   exit code when /bin/sh could not be run. */
int systemEx(const char *command)
{
    pid_t pid;
    int status;
    if (command == NULL) return 0;
    pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        struct rlimit lim;
        long fd, max = 1024;
        if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) max = (long)lim.rlim_cur;
        /* The child closes every descriptor from 3 up to the open-file limit, or 1024 when that
           limit is infinite or unreadable, so the shell sees only stdin, stdout and stderr. */
        for (fd = 3; fd < max; ++fd) close((int)fd);
        execl("/bin/sh", "sh", "-c", command, (char *)NULL);
        _exit(127);
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

void markPerror(const char *text, int number)
{
    char line[256];
    /* The text and number are joined as "text, number" and perror appends the current errno
       message. */
    snprintf(line, sizeof line, "%s, %d", text ? text : "", number);
    perror(line);
}

int simpleSigaction(int signum, void (*handler)(int))
{
    struct sigaction sa;
    if (handler == NULL) {
        errno = EIO;
        return -1;
    }
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    /* With no SA_RESTART, a blocking call interrupted by this signal returns EINTR, which the
       retry loops in this file absorb. */
    sa.sa_flags = 0;
    return sigaction(signum, &sa, NULL);
}

long uptime(long *sec, long *msec)
{
    /* The kernel's boot time and the current time: CLOCK_BOOTTIME is their
     * difference, counting suspended time as the boot-time reading does. */
    struct timespec ts;
    /* Returns whole seconds, with the millisecond part in msec, or -1 when the clock cannot be
       read. */
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return -1;
    if (sec) *sec = (long)ts.tv_sec;
    if (msec) *msec = ts.tv_nsec / 1000000L;
    return (long)ts.tv_sec;
}

int simpleMknod(const char *path, mode_t mode)
{
    /* The node is always a FIFO; only the permission bits of mode are kept. */
    return mknod(path, S_IFIFO | (mode & 07777), 0);
}

/* Maps the ASCII letters from `from` up to `from` + 25 by `delta`. */
static char *shift_letters(char *text, size_t n, char from, int delta)
{
    size_t i;
    if (text == NULL) return NULL;
    /* Stops at n characters or the first NUL; only the 26 letters starting at from are moved, so
       other bytes are left as they are. */
    for (i = 0; i < n && text[i]; ++i)
        if (text[i] >= from && text[i] <= from + 25) text[i] = (char)(text[i] + delta);
    return text;
}

char *strnUpper(char *text, size_t n)
{
    return shift_letters(text, n, 'a', 'A' - 'a');
}

char *strnLower(char *text, size_t n)
{
    return shift_letters(text, n, 'A', 'a' - 'A');
}

/* ---- System V IPC ---- */

union semun_arg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

int simpleSemCreate(key_t key)
{
    return semget(key, 1, IPC_CREAT | 0666);
}

int simpleSemSet(int semid)
{
    union semun_arg arg;
    /* Value 1 lets exactly one holder pass simpleSem_P at a time. */
    arg.val = 1;
    return semctl(semid, 0, SETVAL, arg);
}

int simpleSemDelete(int semid)
{
    return semctl(semid, 0, IPC_RMID);
}

static int sem_step(int semid, short op)
{
    struct sembuf sb;
    int r;
    sb.sem_num = 0;
    sb.sem_op = op;
    /* SEM_UNDO makes the kernel reverse this process's steps when it exits, so a holder that dies
       does not leave the semaphore taken. */
    sb.sem_flg = SEM_UNDO;
    do {
        r = semop(semid, &sb, 1);
    } while (r < 0 && errno == EINTR);
    return r;
}

int simpleSem_P(int semid)
{
    return sem_step(semid, -1);
}

int simpleSem_V(int semid)
{
    return sem_step(semid, 1);
}

int simpleShmCreate(key_t key, size_t size)
{
    return shmget(key, size, IPC_CREAT | 0666);
}

void *simpleShmLink(int shmid)
{
    void *p = shmat(shmid, NULL, 0);
    /* shmat signals failure with (void *)-1; callers get NULL instead. */
    return p == (void *)-1 ? NULL : p;
}

int simpleShmUnlink(const void *address)
{
    return shmdt(address);
}

int simpleShmDelete(int shmid)
{
    return shmctl(shmid, IPC_RMID, NULL);
}

static long read_proc_number(const char *path)
{
    /* "e" opens with close-on-exec; an unreadable file or a non-positive value gives -1. */
    FILE *f = fopen(path, "re");
    long value = 0;
    if (f == NULL) return -1;
    if (fscanf(f, "%ld", &value) != 1) value = 0;
    fclose(f);
    return value > 0 ? value : -1;
}

long getSystemMsgmax(void)
{
    return read_proc_number("/proc/sys/kernel/msgmax");
}

long getSystemMsgmnb(void)
{
    return read_proc_number("/proc/sys/kernel/msgmnb");
}

static long msgmax_once(void)
{
    static atomic_long cached;
    long v = atomic_load(&cached);
    /* Zero marks an empty cache; a failed read stores -1, which is then kept and disables the size
       check below. */
    if (v == 0) {
        v = getSystemMsgmax();
        atomic_store(&cached, v);
    }
    return v;
}

int simpleMsqCreate(key_t key)
{
    return msgget(key, IPC_CREAT | 0666);
}

int simpleMsqDelete(int msqid)
{
    return msgctl(msqid, IPC_RMID, NULL);
}

int simpleMsqSend(int msqid, long type, const void *data, size_t size)
{
    long max = msgmax_once();
    /* The flexible array mirrors the kernel's message layout: a long type followed by the text,
       and size counts only the text. */
    struct msgbuf_any {
        long mtype;
        char mtext[];
    } *msg;
    int r;
    if (data == NULL) {
        errno = EINVAL;
        return -1;
    }
    if (max > 0 && size > (size_t)max) {
        errno = EMSGSIZE;
        return -1;
    }
    msg = malloc(sizeof *msg + size);
    if (msg == NULL) return -1;
    msg->mtype = type;
    memcpy(msg->mtext, data, size);
    do {
        r = msgsnd(msqid, msg, size, 0);
    } while (r < 0 && errno == EINTR);
    free(msg);
    return r;
}

ssize_t simpleMsqRecv(int msqid, long *type, void *buffer, size_t size, int noWait)
{
    long max = msgmax_once();
    struct msgbuf_any {
        long mtype;
        char mtext[];
    } *msg;
    ssize_t r;
    if (type == NULL || buffer == NULL) {
        errno = EINVAL;
        return -1;
    }
    if (max > 0 && size > (size_t)max) {
        errno = EMSGSIZE;
        return -1;
    }
    msg = malloc(sizeof *msg + size);
    if (msg == NULL) return -1;
    do {
        /* *type selects which message to take on entry and holds the received message's type on
           return. */
        r = msgrcv(msqid, msg, size, *type, noWait ? IPC_NOWAIT : 0);
    } while (r < 0 && errno == EINTR);
    /* With noWait, an empty queue answers 0 rather than -1. */
    if (r < 0 && noWait && errno == ENOMSG) {
        r = 0;
    } else if (r >= 0) {
        *type = msg->mtype;
        memcpy(buffer, msg->mtext, (size_t)r);
    }
    free(msg);
    return r;
}

/* ---- local and listening sockets ---- */

static int fill_local(struct sockaddr_un *addr, const char *path)
{
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    /* Paths over 104 bytes are refused even where sun_path is larger, and the length check keeps
       strcpy within sun_path. */
    if (path == NULL || strlen(path) > 104 || strlen(path) >= sizeof addr->sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    strcpy(addr->sun_path, path);
    return 0;
}

int simpleSocketCreate_local(void)
{
    MARK();
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int simpleSocketName_local(int sock, const char *path)
{
    struct sockaddr_un addr;
    MARK();
    if (fill_local(&addr, path) != 0) return -1;
    MARK();
    return bind(sock, (struct sockaddr *)&addr, sizeof addr);
}

int simpleSocketName_tcp(int sock, const char *ip, uint16_t port)
{
    struct sockaddr_in addr;
    int on = 1;
    MARK();
    if (fill_address(&addr, ip, port) != 0) return -1;
    /* SO_REUSEADDR lets the port be bound again while old connections linger; a failure of this
       option is ignored. */
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    MARK();
    return bind(sock, (struct sockaddr *)&addr, sizeof addr);
}

int simpleSocketListen(int sock, int backlog)
{
    MARK();
    return listen(sock, backlog);
}

static int set_blocking_mode(int sock, int nonBlocking)
{
    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0) return -1;
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(sock, F_SETFL, flags);
}

int simpleSocketAccept_local(int sock, const char *path, int nonBlocking)
{
    struct sockaddr_un addr;
    socklen_t len = sizeof addr;
    (void)path;
    MARK();
    /* This changes the listening socket's mode for later calls too; the accepted socket is
       close-on-exec and the peer's address is discarded. */
    if (set_blocking_mode(sock, nonBlocking) != 0) return -1;
    MARK();
    return accept4(sock, (struct sockaddr *)&addr, &len, SOCK_CLOEXEC);
}

int simpleSocketAccept_internet(int sock, const char *ip, uint16_t port, int nonBlocking)
{
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    (void)ip;
    (void)port;
    MARK();
    if (set_blocking_mode(sock, nonBlocking) != 0) return -1;
    MARK();
    return accept4(sock, (struct sockaddr *)&addr, &len, SOCK_CLOEXEC);
}

int simpleSocketConnect_local(int sock, const char *path)
{
    struct sockaddr_un addr;
    MARK();
    if (fill_local(&addr, path) != 0) return -1;
    MARK();
    return connect(sock, (struct sockaddr *)&addr, sizeof addr);
}

int simpleTimerCreate(void)
{
    errno = ENOSYS;
    return -1;
}

int simpleTimerStop(void)
{
    errno = ENOSYS;
    return -1;
}
