// The loopback TCP peer of the net kit's tests (see LoopbackPeerFixture.h).

#include "LoopbackPeerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

namespace {

// Puts a time limit on what would otherwise be an endless block in accept or recv. Anything poll
// reports counts as ready, including a hang-up or an error without the requested event, so the
// caller's next socket call is the one that tells them apart.
bool wait_for(int fd, short events) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = poll(&entry, 1, kPeerWaitMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// The way to learn which port the system picked after a bind to port 0. Answers 0 on failure,
// which no bound TCP socket has as its port.
uint16_t local_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

// A stream socket may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL
// turns a closed connection into an error return; without it SIGPIPE would end the whole test
// process.
bool send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t count = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

std::string receive_exactly(int fd, size_t size) {
    std::string data;
    char buffer[4096];
    while (data.size() < size) {
        if (!wait_for(fd, POLLIN))
            break;
        // Never asks for more than is still missing, so later bytes stay in the socket for the
        // next call. For a size of 5000 the first recv asks for 4096 bytes and, if it gets them
        // all, the second for 904.
        const ssize_t count = recv(fd, buffer, std::min(sizeof buffer, size - data.size()), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        data.append(buffer, static_cast<size_t>(count));
    }
    return data;
}

std::string receive_all(int fd) {
    // No string reaches SIZE_MAX, so only the end of the stream, an error or a time-out stops the
    // loop.
    return receive_exactly(fd, SIZE_MAX);
}

std::string test_payload(size_t size) {
    std::string data(size, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, while
    // index 256 gives (1792 + 1) & 0xff = 1.
    for (size_t i = 0; i < size; i++)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return data;
}

bool eventually(const std::function<bool()>& done) {
    for (int waited = 0; waited < kPeerWaitMilliseconds; waited += 5) {
        if (done())
            return true;
        usleep(5000);
    }
    // One last check, for a condition that came true during the final sleep.
    return done();
}

LoopbackPeer::~LoopbackPeer() {
    Join();
}

void LoopbackPeer::Join() {
    // Makes a repeated Join harmless, as well as one after a start that failed before it made a
    // thread.
    if (fThread.joinable())
        fThread.join();
}

uint16_t LoopbackPeer::Serve(Script script) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return 0;
    const sockaddr_in address = loopback(0);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 5) != 0) {
        close(listener);
        return 0;
    }
    const uint16_t port = local_port(listener);
    // The listener is already listening here, so a caller may connect as soon as it has the port,
    // even before this thread reaches accept4. Assigning to a thread that is still joinable would
    // terminate the process, so Join must come before a second Serve or ConnectTo.
    fThread = std::thread([this, listener, script = std::move(script)] {
        int connection = -1;
        if (wait_for(listener, POLLIN))
            connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // One connection is all the peer takes; later attempts are refused while the script runs.
        close(listener);
        if (connection < 0) {
            ADD_FAILURE() << "the peer was never connected to";
            return;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            fPeerPort = ntohs(peer.sin_port);
        script(connection);
        close(connection);
    });
    return port;
}

void LoopbackPeer::ConnectTo(uint16_t port, Script script) {
    // Bound here, so that PeerPort is known before the connection exists.
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in local = loopback(0);
    if (connection < 0 ||
        bind(connection, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ADD_FAILURE() << "the peer could not make its socket";
        if (connection >= 0)
            close(connection);
        return;
    }
    fPeerPort = local_port(connection);
    // Everything but the port member is captured by value, because ConnectTo returns while the
    // thread is still running. From here on the thread owns the descriptor and closes it on both
    // paths.
    fThread = std::thread([connection, port, script = std::move(script)] {
        const sockaddr_in address = loopback(port);
        if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "the peer could not connect to port " << port;
            close(connection);
            return;
        }
        script(connection);
        close(connection);
    });
}

} // namespace nettest
