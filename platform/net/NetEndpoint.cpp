// Sockets with killable, time-limited waits (see NetEndpoint.h).

#include <NetEndpoint.h>

#include "SocketWait.h"

#include <Errors.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <unistd.h>

using BPrivate::socket_deadline;
using BPrivate::wait_for_socket;

namespace {

// A count that an int32 result can carry.
size_t clamp_size(size_t size) {
    // A larger count could turn negative in the cast to int32 and look like a failure. Callers
    // learn from the returned count that less was moved.
    return std::min<size_t>(size, INT32_MAX);
}

// An address whose InitCheck fails, for a socket that has none.
const sockaddr_in kNoAddress = [] {
    sockaddr_in address{};
    // BNetAddress::SetTo refuses a family other than AF_INET, which leaves the address with
    // B_BAD_VALUE.
    address.sin_family = AF_UNSPEC;
    return address;
}();

} // namespace

BNetEndpoint::BNetEndpoint(int type) : fFamily(AF_INET), fType(type), fProtocol(0) {
    OpenSocket();
}

BNetEndpoint::BNetEndpoint(int family, int type, int protocol)
    : fFamily(family), fType(type), fProtocol(protocol) {
    OpenSocket();
}

// Takes over an accepted descriptor, which the destructor will close, and starts with the
// listener's timeout and blocking mode.
BNetEndpoint::BNetEndpoint(int socket, const BNetEndpoint& listener)
    : fSocket(socket), fFamily(listener.fFamily), fType(listener.fType),
      fProtocol(listener.fProtocol), fInit(B_OK), fTimeout(listener.fTimeout),
      fNonBlocking(listener.fNonBlocking) {}

BNetEndpoint::BNetEndpoint(const BNetEndpoint& other)
    : fFamily(other.fFamily), fType(other.fType), fProtocol(other.fProtocol),
      fTimeout(other.fTimeout), fNonBlocking(other.fNonBlocking) {
    if (other.fSocket >= 0) {
        // The copy has its own descriptor for the same underlying socket. Each endpoint closes its
        // own, but connection state and socket options are shared.
        fSocket = fcntl(other.fSocket, F_DUPFD_CLOEXEC, 0);
        fInit = fSocket >= 0 ? B_OK : status_from_errno(errno);
    }
}

BNetEndpoint::~BNetEndpoint() {
    if (fSocket >= 0)
        close(fSocket);
}

BNetEndpoint& BNetEndpoint::operator=(const BNetEndpoint& other) {
    if (this == &other)
        return *this;
    // Also sets fInit to B_NO_INIT, which stays if the other endpoint has no socket to duplicate.
    Close();
    fFamily = other.fFamily;
    fType = other.fType;
    fProtocol = other.fProtocol;
    fTimeout = other.fTimeout;
    fNonBlocking = other.fNonBlocking;
    fLastError = B_OK;
    if (other.fSocket >= 0) {
        fSocket = fcntl(other.fSocket, F_DUPFD_CLOEXEC, 0);
        fInit = fSocket >= 0 ? B_OK : status_from_errno(errno);
    }
    return *this;
}

status_t BNetEndpoint::OpenSocket() {
    if (fSocket >= 0)
        close(fSocket);
    // The descriptor is non-blocking in either mode. Blocking calls are built from a first try and
    // wait_for_socket, which gives them their deadline.
    fSocket = socket(fFamily, fType | SOCK_NONBLOCK | SOCK_CLOEXEC, fProtocol);
    fInit = fSocket >= 0 ? B_OK : status_from_errno(errno);
    return Fail(fInit);
}

status_t BNetEndpoint::InitCheck() const {
    return fInit;
}

int BNetEndpoint::Socket() const {
    return fSocket;
}

// Records success as well as failure: passing B_OK clears the last error.
status_t BNetEndpoint::Fail(status_t status) {
    fLastError = status;
    return status;
}

status_t BNetEndpoint::FailErrno() {
    return Fail(status_from_errno(errno));
}

status_t BNetEndpoint::CheckOpen() {
    return Fail(fSocket >= 0 ? B_OK : B_NO_INIT);
}

status_t BNetEndpoint::Wait(short events, bigtime_t deadline, int flags) {
    // Only reached after a call found the socket not ready, so refusing to wait means the
    // operation would block.
    if (fNonBlocking || (flags & MSG_DONTWAIT) != 0)
        return B_WOULD_BLOCK;
    return wait_for_socket(fSocket, events, deadline);
}

status_t BNetEndpoint::CheckBuffer(const void* buffer, size_t size) {
    return Fail(buffer == NULL && size > 0 ? B_BAD_VALUE : B_OK);
}

// Tries the call first and waits only if the socket is not ready. The deadline is set once, so
// interruptions and wakeups that bring nothing do not extend it. The call must return a negative
// count with errno set on failure; a count of 0 is a success, such as the end of a stream.
template <typename Call> int32 BNetEndpoint::Transfer(short events, int flags, Call call) {
    const bigtime_t deadline = socket_deadline(fTimeout);
    for (;;) {
        const ssize_t count = call();
        if (count >= 0) {
            Fail(B_OK);
            return static_cast<int32>(count);
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno();
            return -1;
        }
        const status_t status = Wait(events, deadline, flags);
        if (status != B_OK) {
            Fail(status);
            return -1;
        }
    }
}

status_t BNetEndpoint::SetProtocol(int protocol) {
    fProtocol = protocol;
    // A socket's protocol is fixed when it is created, so a new socket replaces the old one. Its
    // options, binding and connection are lost, while fTimeout and fNonBlocking stay.
    return OpenSocket();
}

status_t BNetEndpoint::SetOption(int32 option, int32 level, const void* data,
                                 unsigned int dataSize) {
    if (CheckOpen() != B_OK)
        return B_NO_INIT;
    if (setsockopt(fSocket, level, option, data, dataSize) != 0)
        return FailErrno();
    return Fail(B_OK);
}

status_t BNetEndpoint::SetNonBlocking(bool on) {
    // Changes no descriptor flag, since the socket is non-blocking anyway; Wait and Connect read
    // this field.
    fNonBlocking = on;
    return Fail(B_OK);
}

status_t BNetEndpoint::SetReuseAddr(bool on) {
    const int value = on ? 1 : 0;
    return SetOption(SO_REUSEADDR, SOL_SOCKET, &value, sizeof value);
}

void BNetEndpoint::SetTimeout(bigtime_t timeout) {
    fTimeout = timeout < 0 ? B_INFINITE_TIMEOUT : timeout;
}

status_t BNetEndpoint::Error() const {
    return fLastError;
}

const char* BNetEndpoint::ErrorStr() const {
    return strerror_status(fLastError);
}

// Asks the system on each call and refills fLocal, so a reference from an earlier call shows the
// new answer too. The last error is left alone.
const BNetAddress& BNetEndpoint::LocalAddr() {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fSocket >= 0 && getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        fLocal.SetTo(address);
    else
        fLocal.SetTo(kNoAddress);
    return fLocal;
}

const BNetAddress& BNetEndpoint::RemoteAddr() {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fSocket >= 0 && getpeername(fSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        fRemote.SetTo(address);
    else
        fRemote.SetTo(kNoAddress);
    return fRemote;
}

void BNetEndpoint::Close() {
    if (fSocket >= 0)
        close(fSocket);
    // Keeps the destructor from closing the number again after the system has given it to another
    // file. CheckOpen now fails until a new socket is opened.
    fSocket = -1;
    fInit = B_NO_INIT;
}

status_t BNetEndpoint::Bind(const BNetAddress& address) {
    if (CheckOpen() != B_OK)
        return B_NO_INIT;
    sockaddr_in inet;
    const status_t status = address.GetAddr(inet);
    if (status != B_OK)
        return Fail(status);
    if (bind(fSocket, reinterpret_cast<const sockaddr*>(&inet), sizeof inet) != 0)
        return FailErrno();
    return Fail(B_OK);
}

status_t BNetEndpoint::Bind(int port) {
    if (port < 0 || port > 65535)
        return Fail(B_BAD_VALUE);
    return Bind(BNetAddress(static_cast<uint32>(INADDR_ANY), port));
}

status_t BNetEndpoint::Listen(int backlog) {
    if (CheckOpen() != B_OK)
        return B_NO_INIT;
    if (listen(fSocket, backlog) != 0)
        return FailErrno();
    return Fail(B_OK);
}

BNetEndpoint* BNetEndpoint::Accept(int32 timeout) {
    if (CheckOpen() != B_OK)
        return NULL;
    // This timeout is in milliseconds, but deadlines count microseconds: 250 becomes 250000. The
    // cast comes before the product, which would overflow an int32 from 2147484 on. A negative
    // value selects fTimeout.
    const bigtime_t deadline =
        socket_deadline(timeout < 0 ? fTimeout : static_cast<bigtime_t>(timeout) * 1000);
    for (;;) {
        // Accepted sockets do not take these flags from the listener on Linux, so they are asked
        // for here.
        const int connection = accept4(fSocket, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) {
            BNetEndpoint* endpoint = new (std::nothrow) BNetEndpoint(connection, *this);
            if (endpoint == NULL) {
                // No endpoint owns the descriptor yet, so nothing else would close it.
                close(connection);
                Fail(B_NO_MEMORY);
                return NULL;
            }
            Fail(B_OK);
            return endpoint;
        }
        // A connection that the peer dropped before we took it is not ours
        // to report: wait for the next one.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno();
            return NULL;
        }
        const status_t status = Wait(POLLIN, deadline, 0);
        if (status != B_OK) {
            Fail(status);
            return NULL;
        }
    }
}

status_t BNetEndpoint::Connect(const BNetAddress& address) {
    if (CheckOpen() != B_OK)
        return B_NO_INIT;
    sockaddr_in inet;
    status_t status = address.GetAddr(inet);
    if (status != B_OK)
        return Fail(status);
    if (connect(fSocket, reinterpret_cast<const sockaddr*>(&inet), sizeof inet) == 0)
        return Fail(B_OK);
    // Interrupted, the connection goes on in the background as well.
    if (errno != EINPROGRESS && errno != EINTR)
        return FailErrno();
    // Tested here instead of in Wait, so that the caller learns the connection is under way and
    // does not get B_WOULD_BLOCK.
    if (fNonBlocking)
        return Fail(status_from_errno(EINPROGRESS));

    status = wait_for_socket(fSocket, POLLOUT, socket_deadline(fTimeout));
    if (status != B_OK)
        return Fail(status);
    // Being writable only shows that the attempt is over. SO_ERROR tells how it ended, with 0 for
    // an established connection.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return FailErrno();
    return Fail(status_from_errno(error));
}

status_t BNetEndpoint::Connect(const char* host, unsigned short port) {
    if (CheckOpen() != B_OK)
        return B_NO_INIT;
    // The host lookup has its own limit, kHostLookupTimeout; fTimeout starts to count only in the
    // Connect below.
    const BNetAddress address(host, port);
    if (address.InitCheck() != B_OK)
        return Fail(address.InitCheck());
    return Connect(address);
}

int32 BNetEndpoint::Send(const void* buffer, size_t size, int flags) {
    if (CheckOpen() != B_OK || CheckBuffer(buffer, size) != B_OK)
        return -1;
    size = clamp_size(size);
    const char* data = static_cast<const char*>(buffer);
    size_t sent = 0;
    status_t status = B_OK;
    bigtime_t deadline = socket_deadline(fTimeout);
    // A datagram of zero bytes is still a datagram; a stream has nothing to do.
    bool first = true;
    while (sent < size || (first && size == 0 && fType == SOCK_DGRAM)) {
        first = false;
        // With MSG_NOSIGNAL, a stream whose peer has gone gives EPIPE instead of a SIGPIPE that
        // could end the process.
        const ssize_t count = send(fSocket, data + sent, size - sent, flags | MSG_NOSIGNAL);
        if (count >= 0) {
            sent += static_cast<size_t>(count);
            // Progress renews the deadline, so fTimeout limits each stall and not the whole send.
            // With a limit of one second, a peer that takes some bytes every half second never
            // causes a timeout.
            deadline = socket_deadline(fTimeout);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            status = status_from_errno(errno);
            break;
        }
        status = Wait(POLLOUT, deadline, flags);
        if (status != B_OK)
            break;
    }
    // A partial send returns its count and still records the failure: if 400 of 1000 bytes go out
    // before a timeout, the result is 400 and Error() gives B_TIMED_OUT. Only a failure with
    // nothing sent returns -1.
    Fail(status);
    if (sent == 0 && status != B_OK)
        return -1;
    return static_cast<int32>(sent);
}

int32 BNetEndpoint::SendTo(const void* buffer, size_t size, const BNetAddress& to, int flags) {
    if (CheckOpen() != B_OK)
        return -1;
    sockaddr_in inet;
    const status_t status = to.GetAddr(inet);
    if (status != B_OK || (buffer == NULL && size > 0)) {
        Fail(status != B_OK ? status : B_BAD_VALUE);
        return -1;
    }
    size = clamp_size(size);
    // One successful sendto ends the transfer; unlike Send, this does not loop for a remainder.
    return Transfer(POLLOUT, flags, [&] {
        return sendto(fSocket, buffer, size, flags | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&inet), sizeof inet);
    });
}

int32 BNetEndpoint::Receive(void* buffer, size_t size, int flags) {
    if (CheckOpen() != B_OK || CheckBuffer(buffer, size) != B_OK)
        return -1;
    size = clamp_size(size);
    return Transfer(POLLIN, flags, [&] { return recv(fSocket, buffer, size, flags); });
}

int32 BNetEndpoint::ReceiveFrom(void* buffer, size_t size, BNetAddress& from, int flags) {
    if (CheckOpen() != B_OK || CheckBuffer(buffer, size) != B_OK)
        return -1;
    size = clamp_size(size);
    return Transfer(POLLIN, flags, [&] {
        sockaddr_in inet{};
        // recvfrom overwrites the length, so each retry has to start with a fresh one.
        socklen_t length = sizeof inet;
        const ssize_t count =
            recvfrom(fSocket, buffer, size, flags, reinterpret_cast<sockaddr*>(&inet), &length);
        // A connected stream may report no sender. The length then falls short, and from becomes
        // an unset address instead of 0.0.0.0.
        if (count >= 0)
            from.SetTo(length >= sizeof inet ? inet : kNoAddress);
        return count;
    });
}

bool BNetEndpoint::IsDataPending(bigtime_t timeout) {
    if (CheckOpen() != B_OK)
        return false;
    // Goes past Wait, so the timeout holds in non-blocking mode too. The end of a stream also
    // counts as readable, so true does not promise any bytes.
    const status_t status = wait_for_socket(fSocket, POLLIN, socket_deadline(timeout));
    // Running out of time is a normal answer here and is not recorded as an error.
    Fail(status == B_TIMED_OUT ? B_OK : status);
    return status == B_OK;
}
