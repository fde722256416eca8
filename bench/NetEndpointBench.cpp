// BNetEndpoint Send/Receive against plain send/recv on a loopback TCP
// connection, one block through the connection per iteration. Prints the
// ratio (endpoint time / plain time) for each block size at the end.

#include <NetEndpoint.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::map<std::string, double> gNanosecondsPerBlock;

// A connected pair of endpoints on 127.0.0.1.
struct EndpointPair {
    BNetEndpoint listener;
    BNetEndpoint client;
    std::unique_ptr<BNetEndpoint> server;

    EndpointPair() {
        listener.Bind(BNetAddress("127.0.0.1", 0));
        listener.Listen();
        char host[INET_ADDRSTRLEN];
        unsigned short port = 0;
        listener.LocalAddr().GetAddr(host, &port);
        client.Connect("127.0.0.1", port);
        server.reset(listener.Accept(5000));
    }
};

// The same pair as plain blocking descriptors.
struct PlainPair {
    int client = -1;
    int server = -1;

    PlainPair() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = socket(AF_INET, SOCK_STREAM, 0);
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = accept(listener, nullptr, nullptr);
        close(listener);
    }
    ~PlainPair() {
        close(client);
        close(server);
    }
};

// The last run of a benchmark (the one with its full iteration count) is
// the one whose time per block stays in gNanosecondsPerBlock.
void record(benchmark::State& state, const char* kind) {
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetLabel(kind);
}

void BM_Plain(benchmark::State& state) {
    PlainPair pair;
    const size_t size = static_cast<size_t>(state.range(0));
    std::string block(size, 'p');
    std::string in(size, '\0');
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        send(pair.client, block.data(), size, MSG_NOSIGNAL);
        size_t received = 0;
        while (received < size) {
            const ssize_t count = recv(pair.server, in.data() + received, size - received, 0);
            if (count <= 0) {
                state.SkipWithError("plain recv failed");
                return;
            }
            received += static_cast<size_t>(count);
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    gNanosecondsPerBlock["plain/" + std::to_string(size)] =
        std::chrono::duration<double, std::nano>(elapsed).count() /
        static_cast<double>(state.iterations());
    record(state, "send/recv");
}

void BM_Endpoint(benchmark::State& state) {
    EndpointPair pair;
    if (pair.server == nullptr) {
        state.SkipWithError("no connection");
        return;
    }
    const size_t size = static_cast<size_t>(state.range(0));
    std::string block(size, 'e');
    std::string in(size, '\0');
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pair.client.Send(block.data(), size);
        size_t received = 0;
        while (received < size) {
            const int32 count = pair.server->Receive(in.data() + received, size - received);
            if (count <= 0) {
                state.SkipWithError("endpoint receive failed");
                return;
            }
            received += static_cast<size_t>(count);
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    gNanosecondsPerBlock["endpoint/" + std::to_string(size)] =
        std::chrono::duration<double, std::nano>(elapsed).count() /
        static_cast<double>(state.iterations());
    record(state, "BNetEndpoint");
}

// 1 byte: an FTP reply read a byte at a time; 512: a listing block; 16 KiB:
// a file transfer chunk (within the socket buffer, so one thread can do both).
BENCHMARK(BM_Plain)->Arg(1)->Arg(512)->Arg(16384);
BENCHMARK(BM_Endpoint)->Arg(1)->Arg(512)->Arg(16384);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* size : {"1", "512", "16384"}) {
        const auto plain = gNanosecondsPerBlock.find(std::string("plain/") + size);
        const auto endpoint = gNanosecondsPerBlock.find(std::string("endpoint/") + size);
        if (plain != gNanosecondsPerBlock.end() && endpoint != gNanosecondsPerBlock.end())
            std::printf("block %5s bytes: BNetEndpoint / send+recv = %.2f\n", size,
                        endpoint->second / plain->second);
    }
    return 0;
}
