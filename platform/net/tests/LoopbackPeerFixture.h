// A TCP peer on 127.0.0.1 for the net kit's tests, written with plain BSD
// sockets so that it does not share code with what it tests.
//
// The peer runs a script on its own thread, on the one connection it accepts
// (Serve) or makes (ConnectTo); every wait of the peer is bounded, so a test
// whose other side misbehaves fails instead of hanging. The destructor joins
// the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace nettest {

// The longest any wait of the peer lasts.
constexpr int kPeerWaitMilliseconds = 10000;

// Sends all of `data`; false on an error.
bool send_all(int fd, const std::string& data);
// Reads exactly `size` bytes (fewer at the end of the stream or on an error
// or time-out).
std::string receive_exactly(int fd, size_t size);
// Reads until the end of the stream (or an error or time-out).
std::string receive_all(int fd);
// A pattern of `size` bytes that shows misordered or lost blocks.
std::string test_payload(size_t size);
// Polls `done` until it answers true (true) or kPeerWaitMilliseconds pass.
bool eventually(const std::function<bool()>& done);

class LoopbackPeer {
public:
    using Script = std::function<void(int fd)>;

    LoopbackPeer() = default;
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Listens on 127.0.0.1 (port chosen by the system), then accepts one
    // connection on the peer's thread and runs `script` on it; answers the port.
    uint16_t Serve(Script script);
    // Connects to 127.0.0.1:port on the peer's thread and runs `script`.
    void ConnectTo(uint16_t port, Script script);
    // Waits for the script to end.
    void Join();

    // The port of the peer's side of the connection (0 until connected).
    uint16_t PeerPort() const { return fPeerPort; }

private:
    std::thread fThread;
    std::atomic<uint16_t> fPeerPort{0};
};

} // namespace nettest
