/*
 * ZovCommonLib: plain C routines over BSD sockets, processes and System V
 * IPC. Every routine returns -1 and leaves errno on failure unless its
 * comment says otherwise. A time-out is a timeval passed by pointer (NULL:
 * no time-out, the call blocks); the routines wait on a copy of it.
 */
#ifndef CORVEX_MAC_ZOVCOMMONLIB_H
#define CORVEX_MAC_ZOVCOMMONLIB_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- sockets used by the KESL client and the MJPEG streamer ---- */

int simpleSocketCreate_udp(void);
int simpleSocketCreate_tcp(void);
/* Binds to 0.0.0.0 and the port (0: the system chooses); bind's result. */
int simpleSocketBind_udp(int sock, uint16_t port);
/* One datagram to the dotted address and port; "255.255.255.255" switches
 * the socket's broadcast option on (it stays on). The count sent, or -1. */
ssize_t simpleSocketSendto_udp(int sock, const char *ip, uint16_t port, const void *bytes, size_t length);
/* One datagram into the buffer (a longer one is cut), the sender into
 * *addr; 0 when the time-out passed. `ip` does not select the sender. */
ssize_t simpleSocketReceiveFrom_udp(int sock, const char *ip, struct sockaddr_in *addr, void *buffer, size_t size,
                                    const struct timeval *timeout);
/* 0 or -1; a time-out that passes gives errno ETIME. With a time-out the
 * socket is blocking again on return. */
int simpleSocketConnect_internet(int sock, const char *ip, uint16_t port, const struct timeval *timeout);
/* write's result. */
ssize_t simpleSocketWrite_tcp(int sock, const void *bytes, size_t length);
/* Bytes read; 0 when the time-out passed (printing "\n***Timeout***\n") or
 * the peer closed. */
ssize_t simpleSocketRead_tcp(int sock, void *buffer, size_t size, const struct timeval *timeout);
/* Closes the socket; always 0. */
int simpleSocketClose(int sock);
/* A pseudo-random int between a and b, both included (C library rand). */
int randInt(int a, int b);

/* ---- further routines of the module ---- */

/* Formats into at most 1024 bytes and writes it to standard error. */
int errPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Formats a command line of at most 256 bytes and runs it with systemEx; a
 * line that does not fit fails with E2BIG and runs nothing. */
int execFormatCmd(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* 0 for NULL; else runs "/bin/sh -c command" in a child that closes every
 * descriptor from 3 up (exit 127 when the shell cannot start) and returns
 * the child's wait status, or -1. */
int systemEx(const char *command);
/* perror of "<text>, <number>". */
void markPerror(const char *text, int number);
/* A handler with an empty mask and no flags; NULL fails with EIO. */
int simpleSigaction(int signum, void (*handler)(int));
/* Seconds since the system started (also into *sec and *msec when given),
 * or -1. */
long uptime(long *sec, long *msec);
/* A named pipe at the path. */
int simpleMknod(const char *path, mode_t mode);
/* ASCII case of at most n bytes, up to the first NUL, in place. */
char *strnUpper(char *text, size_t n);
char *strnLower(char *text, size_t n);

/* System V semaphores: a set of one semaphore, read and write for everyone,
 * created when missing. */
int simpleSemCreate(key_t key);
int simpleSemSet(int semid);    /* value 1 */
int simpleSemDelete(int semid);
int simpleSem_P(int semid);     /* take one unit, undone at exit */
int simpleSem_V(int semid);     /* give one back */
/* Shared memory. */
int simpleShmCreate(key_t key, size_t size);
void *simpleShmLink(int shmid); /* NULL on failure */
int simpleShmUnlink(const void *address);
int simpleShmDelete(int shmid);
/* Message queues. The limits are read from /proc/sys/kernel; -1 when the
 * file cannot be read or holds 0. */
long getSystemMsgmax(void);
long getSystemMsgmnb(void);
int simpleMsqCreate(key_t key);
int simpleMsqDelete(int msqid);
/* Sends one message; waits while the queue is full. NULL data: EINVAL; a
 * size above msgmax: EMSGSIZE. */
int simpleMsqSend(int msqid, long type, const void *data, size_t size);
/* Receives one message of *type (0: any) into the buffer; its size, its type
 * into *type. With noWait an empty queue gives 0. */
ssize_t simpleMsqRecv(int msqid, long *type, void *buffer, size_t size, int noWait);

/* Local and listening sockets. */
int simpleSocketCreate_local(void);
int simpleSocketName_local(int sock, const char *path); /* path of at most 104 bytes */
int simpleSocketName_tcp(int sock, const char *ip, uint16_t port);
int simpleSocketListen(int sock, int backlog);
int simpleSocketAccept_local(int sock, const char *path, int nonBlocking);
int simpleSocketAccept_internet(int sock, const char *ip, uint16_t port, int nonBlocking);
int simpleSocketConnect_local(int sock, const char *path);
/* The last step that a socket routine of this module reached. */
int simpleSocketErrLine(void);
/* Not provided here: ENOSYS. */
int simpleTimerCreate(void);
int simpleTimerStop(void);

#ifdef __cplusplus
}
#endif

#endif
