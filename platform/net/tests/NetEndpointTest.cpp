// BNetEndpoint against a real TCP peer on 127.0.0.1.

#include <NetEndpoint.h>

#include <OS.h>

#include "LoopbackPeerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using nettest::LoopbackPeer;

namespace {

// No test here may wait longer than this for the endpoint (microseconds);
// the calls that are meant to wait for ever have no time-out on purpose.
constexpr bigtime_t kTestTimeout = 10000000;

// Receives until the end of the stream, `blockSize` bytes at a time.
std::string receive_all(BNetEndpoint& endpoint, size_t blockSize) {
    std::string data;
    std::string block(blockSize, '\0');
    for (;;) {
        const int32 count = endpoint.Receive(block.data(), blockSize);
        // Zero is the end of the stream and -1 an error or time-out. Both end the loop, so an
        // error records a failure and hands back what has arrived so far.
        if (count <= 0) {
            EXPECT_EQ(count, 0) << endpoint.ErrorStr();
            return data;
        }
        EXPECT_LE(static_cast<size_t>(count), blockSize);
        data.append(block.data(), static_cast<size_t>(count));
    }
}

// The port comes back in host byte order, so it can be compared with the ports LoopbackPeer
// answers and passed on to BNetAddress as it is.
uint16_t port_of(const BNetAddress& address) {
    char host[INET_ADDRSTRLEN];
    unsigned short port = 0;
    EXPECT_EQ(address.GetAddr(host, &port), B_OK);
    return port;
}

std::string host_of(const BNetAddress& address) {
    // The buffer starts as an empty string because EXPECT_EQ carries on after a failure, and the
    // return below reads the buffer either way.
    char host[INET_ADDRSTRLEN] = "";
    EXPECT_EQ(address.GetAddr(host, nullptr), B_OK);
    return host;
}

// A connected client endpoint with a time-out, talking to `peer`.
std::unique_ptr<BNetEndpoint> connect_to(LoopbackPeer& peer, LoopbackPeer::Script script) {
    const uint16_t port = peer.Serve(std::move(script));
    // The checks here are EXPECT, not ASSERT: a fatal assertion returns without a value, which a
    // function answering a pointer cannot do. After a failed connect the caller still gets an
    // endpoint, and its own checks fail in turn.
    EXPECT_NE(port, 0);
    auto endpoint = std::make_unique<BNetEndpoint>();
    EXPECT_EQ(endpoint->InitCheck(), B_OK);
    // Set before Connect so that the connect is bounded too, not just the later sends and
    // receives.
    endpoint->SetTimeout(kTestTimeout);
    EXPECT_EQ(endpoint->Connect("127.0.0.1", port), B_OK) << endpoint->ErrorStr();
    return endpoint;
}

// One row of the echo test: payloadSize bytes go out in a single Send, and each Receive of the
// echo offers room for receiveBlock bytes. The name becomes part of the test's name.
struct RoundTripCase {
    const char* name;
    size_t payloadSize;
    size_t receiveBlock;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The peer reads the whole payload, sends it back and closes: the client's
// one Send must deliver everything (partial writes included) and its
// receives must see every byte in order, then the end of the stream.
TEST_P(RoundTripTest, EchoesThePayload) {
    const RoundTripCase& row = GetParam();
    const std::string payload = nettest::test_payload(row.payloadSize);
    LoopbackPeer peer;
    // The script uses payload by reference on the peer's thread. That holds because payload is
    // declared before peer, so the peer's destructor joins the thread before payload is destroyed.
    auto endpoint = connect_to(peer, [&payload](int fd) {
        const std::string received = nettest::receive_exactly(fd, payload.size());
        EXPECT_EQ(received.size(), payload.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both strings, which reach 4
        // MB in the largest row.
        EXPECT_TRUE(received == payload);
        nettest::send_all(fd, received);
    });

    EXPECT_EQ(endpoint->Send(payload.data(), payload.size()), static_cast<int32>(payload.size()))
        << endpoint->ErrorStr();
    // The peer echoes only after it has read the whole payload, so Send can finish before anything
    // is received here, even when the payload is larger than the socket buffers.
    const std::string echoed = receive_all(*endpoint, row.receiveBlock);
    EXPECT_EQ(echoed.size(), payload.size());
    EXPECT_TRUE(echoed == payload);
    EXPECT_EQ(endpoint->Error(), B_OK);
}

// The rows vary how payload and block fit together: 3000 bytes take 3000 one-byte receives, 64
// bytes never fill a block of 512, and 100000 bytes are 195 blocks of 512 with 160 left over. The
// names must be unique and made of letters, digits or underscores, as the test framework requires.
INSTANTIATE_TEST_SUITE_P(Blocks, RoundTripTest,
                         ::testing::Values(RoundTripCase{"OneByteAtATime", 3000, 1},
                                           RoundTripCase{"ControlLines", 64, 512},
                                           RoundTripCase{"BlocksOf512", 100000, 512},
                                           RoundTripCase{"LargerThanSocketBuffers", 4 << 20,
                                                         65536}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetEndpointTest, AcceptsAConnectionOnAPortOfItsChoice) {
    BNetEndpoint listener;
    ASSERT_EQ(listener.InitCheck(), B_OK);
    ASSERT_EQ(listener.Bind(0), B_OK) << listener.ErrorStr();
    ASSERT_EQ(listener.Listen(5), B_OK) << listener.ErrorStr();

    // Bound to any address: the wildcard is what the socket reports.
    const BNetAddress& local = listener.LocalAddr();
    ASSERT_EQ(local.InitCheck(), B_OK);
    EXPECT_EQ(host_of(local), "0.0.0.0");
    const uint16_t port = port_of(local);
    ASSERT_NE(port, 0);

    LoopbackPeer peer;
    // The listener is already listening, so the peer's connection can queue in the backlog before
    // Accept is called.
    peer.ConnectTo(port, [](int fd) {
        nettest::send_all(fd, "hello");
        EXPECT_EQ(nettest::receive_all(fd), "welcome");
    });

    // Accept takes milliseconds, so this is 10 seconds; SetTimeout below takes microseconds. The
    // unique_ptr takes over the endpoint that Accept hands to its caller.
    std::unique_ptr<BNetEndpoint> connection(listener.Accept(10000));
    ASSERT_NE(connection, nullptr) << listener.ErrorStr();
    EXPECT_EQ(connection->InitCheck(), B_OK);
    // The listener reports the wildcard, but an accepted connection has the concrete address the
    // peer connected to, with the listener's port.
    EXPECT_EQ(host_of(connection->LocalAddr()), "127.0.0.1");
    EXPECT_EQ(port_of(connection->LocalAddr()), port);
    EXPECT_EQ(host_of(connection->RemoteAddr()), "127.0.0.1");
    EXPECT_EQ(port_of(connection->RemoteAddr()), peer.PeerPort());

    connection->SetTimeout(kTestTimeout);
    char greeting[5];
    size_t received = 0;
    // A stream may deliver the five bytes in pieces, so the loop collects them. The ASSERT leaves
    // the test before a -1 could be cast to a huge size_t and added to received.
    while (received < sizeof greeting) {
        const int32 count = connection->Receive(greeting + received, sizeof greeting - received);
        ASSERT_GT(count, 0) << connection->ErrorStr();
        received += static_cast<size_t>(count);
    }
    // greeting has no terminating zero, so its length is given explicitly.
    EXPECT_EQ(std::string(greeting, sizeof greeting), "hello");
    EXPECT_EQ(connection->Send("welcome", 7), 7);
    // Closing ends the stream that the peer's receive_all reads to; only then can the script
    // finish and Join return promptly.
    connection->Close();
    peer.Join();
}

TEST(NetEndpointTest, ReceiveTimesOutAndStaysUsable) {
    std::atomic<bool> sendNow{false};
    LoopbackPeer peer;
    auto endpoint = connect_to(peer, [&sendNow](int fd) {
        // The peer keeps the connection open but silent until sendNow is set, so the first Receive
        // can end only by its time-out of 50 ms.
        if (nettest::eventually([&sendNow] { return sendNow.load(); }))
            nettest::send_all(fd, "x");
    });

    endpoint->SetTimeout(50000);
    char byte = 0;
    EXPECT_EQ(endpoint->Receive(&byte, 1), -1);
    EXPECT_EQ(endpoint->Error(), B_TIMED_OUT);
    EXPECT_FALSE(endpoint->IsDataPending(0));

    sendNow = true;
    EXPECT_TRUE(endpoint->IsDataPending(kTestTimeout));
    endpoint->SetTimeout(kTestTimeout);
    EXPECT_EQ(endpoint->Receive(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(endpoint->Error(), B_OK);
    // The script has ended after its single byte, so the next receive sees the end of the stream,
    // not another time-out.
    EXPECT_EQ(endpoint->Receive(&byte, 1), 0);
}

TEST(NetEndpointTest, NonBlockingReceiveAnswersAtOnce) {
    LoopbackPeer peer;
    auto endpoint = connect_to(peer, [](int fd) { nettest::receive_all(fd); });
    // With no time-out set, only the non-blocking mode can make the Receive below answer at once.
    endpoint->SetTimeout(B_INFINITE_TIMEOUT);
    ASSERT_EQ(endpoint->SetNonBlocking(true), B_OK);
    char byte;
    EXPECT_EQ(endpoint->Receive(&byte, 1), -1);
    EXPECT_EQ(endpoint->Error(), B_WOULD_BLOCK);
    endpoint->Close();
}

// endpointTimeout is in microseconds, acceptTimeout in milliseconds; -1 for the latter makes
// Accept fall back on the former.
struct AcceptTimeoutCase {
    const char* name;
    bigtime_t endpointTimeout;
    int32 acceptTimeout;
};

class AcceptTimeoutTest : public ::testing::TestWithParam<AcceptTimeoutCase> {};

TEST_P(AcceptTimeoutTest, AnswersNullWithTimedOut) {
    BNetEndpoint listener;
    listener.SetTimeout(GetParam().endpointTimeout);
    ASSERT_EQ(listener.Bind(0), B_OK);
    ASSERT_EQ(listener.Listen(), B_OK);
    EXPECT_EQ(listener.Accept(GetParam().acceptTimeout), nullptr);
    EXPECT_EQ(listener.Error(), B_TIMED_OUT);
}

// The first and last rows both wait 30 ms, one through Accept's argument (30 ms) and one through
// the endpoint (30000 microseconds). A time-out of 0 must also answer B_TIMED_OUT, not
// B_WOULD_BLOCK.
INSTANTIATE_TEST_SUITE_P(Timeouts, AcceptTimeoutTest,
                         ::testing::Values(AcceptTimeoutCase{"OwnTimeout", B_INFINITE_TIMEOUT, 30},
                                           AcceptTimeoutCase{"NoWaitAtAll", B_INFINITE_TIMEOUT, 0},
                                           AcceptTimeoutCase{"EndpointTimeout", 30000, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Restores the disposition of SIGPIPE when the test ends.
class DefaultSigpipe {
public:
    // std::signal returns the disposition it replaces, so this one call installs the default and
    // saves what the destructor puts back.
    DefaultSigpipe() : fPrevious(std::signal(SIGPIPE, SIG_DFL)) {}
    ~DefaultSigpipe() { std::signal(SIGPIPE, fPrevious); }

private:
    void (*fPrevious)(int);
};

TEST(NetEndpointTest, SendToAPeerThatLeftFailsWithoutSigpipe) {
    // With the default disposition a SIGPIPE would end this process.
    DefaultSigpipe sigpipe;
    LoopbackPeer peer;
    auto endpoint = connect_to(peer, [](int) {});
    peer.Join();
    char byte;
    // Waits until the peer's end of stream has arrived, so the sends below start after the peer
    // has left.
    ASSERT_EQ(endpoint->Receive(&byte, 1), 0) << endpoint->ErrorStr();

    // The first send may still be taken by the kernel; the peer's reset
    // makes a later one fail.
    const std::string block(65536, 'b');
    int32 result = 0;
    // The pause of 1 ms between attempts gives the reset time to arrive, and 100 attempts bound
    // the loop. A short count is not negative, so it leads to another attempt.
    for (int attempt = 0; attempt < 100 && result >= 0; attempt++) {
        result = endpoint->Send(block.data(), block.size());
        if (result >= 0)
            usleep(1000);
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(endpoint->Error() == B_BUSTED_PIPE ||
                endpoint->Error() == status_from_errno(ECONNRESET))
        << endpoint->ErrorStr();
}

TEST(NetEndpointTest, ConnectionRefused) {
    // A port that is bound but not listening refuses connections.
    BNetEndpoint closedPort;
    // closedPort stays in scope for the whole test, which keeps the port taken so that no other
    // socket starts listening on it.
    ASSERT_EQ(closedPort.Bind(BNetAddress("127.0.0.1", 0)), B_OK);
    const uint16_t port = port_of(closedPort.LocalAddr());

    BNetEndpoint endpoint;
    endpoint.SetTimeout(kTestTimeout);
    EXPECT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", port)), status_from_errno(ECONNREFUSED));
    EXPECT_EQ(endpoint.Error(), status_from_errno(ECONNREFUSED));
    EXPECT_STRNE(endpoint.ErrorStr(), "No error");
}

TEST(NetEndpointTest, ConnectToBadHostTextFails) {
    BNetEndpoint endpoint;
    // The first text has an empty label. The second is no valid dotted address, and its all-digit
    // last label rules it out as a host name; there Connect passes on the error the address
    // already holds.
    EXPECT_EQ(endpoint.Connect("bad..host", 21), B_BAD_VALUE);
    EXPECT_EQ(endpoint.Connect(BNetAddress("300.1.1.1", 21)), B_BAD_VALUE);
}

TEST(NetEndpointTest, ClosedEndpointAnswersNoInit) {
    BNetEndpoint endpoint;
    endpoint.Close();
    EXPECT_EQ(endpoint.InitCheck(), B_NO_INIT);
    EXPECT_EQ(endpoint.Socket(), -1);
    char byte = 0;
    EXPECT_EQ(endpoint.Send(&byte, 1), -1);
    EXPECT_EQ(endpoint.Error(), B_NO_INIT);
    EXPECT_EQ(endpoint.Receive(&byte, 1), -1);
    EXPECT_EQ(endpoint.Accept(0), nullptr);
    // The address is valid, so the error can come only from the missing socket.
    EXPECT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", 21)), B_NO_INIT);
    EXPECT_NE(endpoint.LocalAddr().InitCheck(), B_OK);
}

TEST(NetEndpointTest, CopySharesTheConnectionAndOutlivesTheOriginal) {
    LoopbackPeer peer;
    std::string received;
    auto endpoint = connect_to(peer, [&received](int fd) { received = nettest::receive_all(fd); });
    BNetEndpoint copy(*endpoint);
    ASSERT_EQ(copy.InitCheck(), B_OK);
    // The copy has its own descriptor for the same connection, so destroying the original below
    // closes one descriptor and leaves the connection open.
    EXPECT_NE(copy.Socket(), endpoint->Socket());
    endpoint.reset();
    EXPECT_EQ(copy.Send("still here", 10), 10);
    // This closes the last descriptor, which ends the peer's receive_all. Join must follow before
    // received is read, because the script writes it on the peer's thread.
    copy.Close();
    peer.Join();
    EXPECT_EQ(received, "still here");
}

TEST(NetEndpointTest, DatagramsCarryTheirSender) {
    BNetEndpoint receiver(SOCK_DGRAM);
    BNetEndpoint sender(SOCK_DGRAM);
    ASSERT_EQ(receiver.Bind(BNetAddress("127.0.0.1", 0)), B_OK);
    // Binding the sender explicitly gives it a known address and port to compare with what
    // ReceiveFrom reports.
    ASSERT_EQ(sender.Bind(BNetAddress("127.0.0.1", 0)), B_OK);
    receiver.SetTimeout(kTestTimeout);

    EXPECT_EQ(sender.SendTo("ping", 4, receiver.LocalAddr()), 4) << sender.ErrorStr();
    char buffer[16];
    BNetAddress from;
    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, from), 4) << receiver.ErrorStr();
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(port_of(from), port_of(sender.LocalAddr()));
    EXPECT_EQ(host_of(from), "127.0.0.1");
}

// A thread blocked in a call without a time-out, to be killed.
struct BlockedCall {
    std::function<void()> call;
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    // Set when the guard in run_blocked_call is destroyed, on a normal return as well as on
    // unwinding; only together with returned still false does it show that the kill unwound the
    // call.
    std::atomic<bool> guardRan{false};
};

class SetOnExit {
public:
    explicit SetOnExit(std::atomic<bool>& flag) : fFlag(flag) {}
    ~SetOnExit() { fFlag = true; }
    SetOnExit(const SetOnExit&) = delete;
    SetOnExit& operator=(const SetOnExit&) = delete;

private:
    std::atomic<bool>& fFlag;
};

int32 run_blocked_call(void* data) {
    auto* blocked = static_cast<BlockedCall*>(data);
    // Built before entered is set, so once the test sees entered, any way out of this function
    // sets guardRan. Nothing here catches the kill's exception, which must reach the thread's
    // entry.
    SetOnExit guard(blocked->guardRan);
    blocked->entered = true;
    blocked->call();
    blocked->returned = true;
    return 0;
}

// Kills the thread in `blocked->call` and expects it to unwind; `release`
// ends the call by other means should the kill not reach it.
void expect_kill_unwinds(BlockedCall& blocked, const std::function<void()>& release) {
    const thread_id thread =
        spawn_thread(run_blocked_call, "blocked net call", B_NORMAL_PRIORITY, &blocked);
    ASSERT_GE(thread, 0);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(nettest::eventually([&blocked] { return blocked.entered.load(); }));
    // Give it time to reach poll(); a kill that comes earlier unwinds it too.
    snooze(20000);
    EXPECT_EQ(kill_thread(thread), B_OK);
    // Polls with a bound before joining, since wait_for_thread has no time-out and would hang the
    // test if the kill did not reach the call.
    const bool unwound = nettest::eventually([&blocked] { return blocked.guardRan.load(); });
    if (!unwound)
        release();
    status_t exitValue = B_OK;
    // The join also keeps blocked valid: the thread uses the caller's object through a pointer
    // until it ends.
    wait_for_thread(thread, &exitValue);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(blocked.returned);
}

TEST(NetEndpointKillTest, UnwindsABlockedReceive) {
    LoopbackPeer peer;
    auto endpoint = connect_to(peer, [](int fd) { nettest::receive_all(fd); });
    endpoint->SetTimeout(B_INFINITE_TIMEOUT);
    BlockedCall blocked;
    blocked.call = [&endpoint] {
        char byte;
        endpoint->Receive(&byte, 1);
    };
    // shutdown makes the blocked receive see the end of the stream while the descriptor stays
    // open, so the other thread never polls a closed one.
    expect_kill_unwinds(blocked, [&endpoint] { shutdown(endpoint->Socket(), SHUT_RDWR); });
    endpoint->Close();
}

TEST(NetEndpointKillTest, UnwindsABlockedAccept) {
    BNetEndpoint listener;
    ASSERT_EQ(listener.Bind(BNetAddress("127.0.0.1", 0)), B_OK);
    ASSERT_EQ(listener.Listen(), B_OK);
    const uint16_t port = port_of(listener.LocalAddr());
    BlockedCall blocked;
    // With -1 the endpoint's own time-out applies, which is unlimited by default. The delete frees
    // the connection if the fallback client gets through, and does nothing for NULL.
    blocked.call = [&listener] { delete listener.Accept(-1); };
    expect_kill_unwinds(blocked, [port] {
        BNetEndpoint client;
        client.Connect(BNetAddress("127.0.0.1", port));
    });
}

} // namespace
