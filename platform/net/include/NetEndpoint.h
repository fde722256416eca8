// One socket: a stream (TCP) or datagram (UDP) endpoint over IPv4.
//
// The socket is non-blocking underneath whatever the caller asks for: a call
// that has to wait (connect, accept, send, receive) polls the socket together
// with the calling thread's wake descriptor, so every wait honours the
// endpoint's time-out (SetTimeout; none by default) and a thread killed with
// kill_thread unwinds from it. SetNonBlocking(true) makes those calls answer
// B_WOULD_BLOCK instead of waiting. An endpoint is used by one thread at a
// time.
#pragma once

#include <Errors.h>
#include <NetAddress.h>
#include <SupportDefs.h>

#include <sys/socket.h>

class BNetEndpoint {
public:
    BNetEndpoint(int type = SOCK_STREAM);
    BNetEndpoint(int family, int type, int protocol);
    // The copy shares the socket through a duplicate descriptor.
    BNetEndpoint(const BNetEndpoint& other);
    virtual ~BNetEndpoint();

    BNetEndpoint& operator=(const BNetEndpoint& other);

    // B_OK while the endpoint has a socket; B_NO_INIT after Close.
    status_t InitCheck() const;
    // The descriptor (non-blocking, see above), or -1.
    int Socket() const;

    // Makes a new socket of the same family and type with `protocol`.
    status_t SetProtocol(int protocol);
    // setsockopt(level, option); answers B_OK or the error.
    status_t SetOption(int32 option, int32 level, const void* data, unsigned int dataSize);
    status_t SetNonBlocking(bool on = true);
    status_t SetReuseAddr(bool on = true);
    // Microseconds each wait may last; B_INFINITE_TIMEOUT (or a negative
    // value) waits for ever. A send restarts the clock whenever data moves.
    void SetTimeout(bigtime_t timeout);

    // The status of the last call that could fail (B_OK when it did not).
    status_t Error() const;
    const char* ErrorStr() const;

    // As the socket reports them now; an address whose InitCheck fails when
    // there is none. A socket bound to port 0 on any address reports the
    // wildcard address with the port it got.
    const BNetAddress& LocalAddr();
    const BNetAddress& RemoteAddr();

    virtual void Close();

    status_t Bind(const BNetAddress& address);
    // Any local address; port 0 lets the system choose one.
    status_t Bind(int port = 0);
    status_t Listen(int backlog = 5);
    // Waits `timeout` milliseconds for a connection (-1: the endpoint's own
    // time-out). Answers a new endpoint that the caller owns, or NULL with
    // Error() telling why (B_TIMED_OUT among others).
    BNetEndpoint* Accept(int32 timeout = -1);
    status_t Connect(const BNetAddress& address);
    status_t Connect(const char* host, unsigned short port);

    // Sends all of `size` bytes (at most INT32_MAX) unless an error stops it:
    // answers the count sent, short only on an error, or -1 when nothing was
    // sent; Error() tells which. A peer that went away gives an error, never
    // SIGPIPE.
    int32 Send(const void* buffer, size_t size, int flags = 0);
    int32 SendTo(const void* buffer, size_t size, const BNetAddress& to, int flags = 0);
    // Answers the count received, 0 at the end of the stream, or -1 on an
    // error or time-out (Error() tells which).
    int32 Receive(void* buffer, size_t size, int flags = 0);
    int32 ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags = 0);

    // Whether a receive would not block (data, the end of the stream or an
    // error) within `timeout` microseconds.
    bool IsDataPending(bigtime_t timeout = 0);

private:
    // Takes over `socket`, a connected descriptor from accept.
    BNetEndpoint(int socket, const BNetEndpoint& listener);

    status_t OpenSocket();
    // Records `status` as the last error and answers it.
    status_t Fail(status_t status);
    status_t FailErrno();
    // B_OK when the endpoint has a socket, else records B_NO_INIT.
    status_t CheckOpen();
    // Waits for `events` until `deadline`, or answers B_WOULD_BLOCK at once
    // in non-blocking mode.
    status_t Wait(short events, bigtime_t deadline, int flags);
    // B_OK for a buffer that may be used (NULL only with size 0), else
    // records B_BAD_VALUE.
    status_t CheckBuffer(const void* buffer, size_t size);
    // Runs call (a socket call answering a count, or -1 with errno) until it
    // succeeds, fails or the wait for `events` ends; answers the count or -1.
    template <typename Call> int32 Transfer(short events, int flags, Call call);

    int fSocket = -1; // owned
    int fFamily;
    int fType;
    int fProtocol;
    status_t fInit = B_NO_INIT;
    status_t fLastError = B_OK;
    bigtime_t fTimeout = B_INFINITE_TIMEOUT;
    bool fNonBlocking = false;
    BNetAddress fLocal;
    BNetAddress fRemote;
};
