// BNetAddress parsing and the bounded host lookup under it.

#include <NetAddress.h>

#include <OS.h>

#include "HostResolver.h"
#include "LoopbackPeerFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using BPrivate::HostResolver;

namespace {

// One row of the parsing table. `dotted` and `expectedPort` are compared only when `status` is
// B_OK; failing rows fill them with placeholders.
struct AddressCase {
    const char* name;
    const char* host;
    const char* service; // NULL: use `port`
    unsigned short port;
    // B_OK, or the one error expected; unknown hosts accept either error.
    status_t status;
    const char* dotted;
    unsigned short expectedPort;
};

class AddressParsingTest : public ::testing::TestWithParam<AddressCase> {};

// Builds the address through the service or the port constructor, checks the status, then checks
// that GetAddr agrees with it.
TEST_P(AddressParsingTest, SetsOrFails) {
    const AddressCase& row = GetParam();
    BNetAddress address = row.service != NULL ? BNetAddress(row.host, row.service, "tcp")
                                              : BNetAddress(row.host, row.port);
    char host[INET_ADDRSTRLEN] = "";
    unsigned short port = 0;
    // Only rows that look a host up get this leeway. A row with an unknown service has a dotted
    // host, so it needs no name server and must match exactly.
    if (row.status == B_NAME_NOT_FOUND && row.service == NULL) {
        // Without a network the name servers may not answer at all.
        EXPECT_TRUE(address.InitCheck() == B_NAME_NOT_FOUND || address.InitCheck() == B_TIMED_OUT)
            << strerror_status(address.InitCheck());
    } else {
        EXPECT_EQ(address.InitCheck(), row.status) << strerror_status(address.InitCheck());
    }
    if (row.status != B_OK) {
        // Compared with InitCheck and not with the row, so it holds for whichever of the two
        // accepted errors an unknown host gave.
        EXPECT_EQ(address.GetAddr(host, &port), address.InitCheck());
        return;
    }
    ASSERT_EQ(address.GetAddr(host, &port), B_OK);
    EXPECT_STREQ(host, row.dotted);
    EXPECT_EQ(port, row.expectedPort);
}

// A host name label may have at most 63 characters, so 64 is the shortest one that must be
// refused.
const std::string kLongLabel(64, 'a');
// Kept at namespace scope because the table below holds only a pointer to its characters.
const std::string kLongLabelHost = kLongLabel + ".example";

INSTANTIATE_TEST_SUITE_P(
    Hosts, AddressParsingTest,
    ::testing::Values(
        AddressCase{"Dotted", "192.168.1.20", NULL, 2121, B_OK, "192.168.1.20", 2121},
        AddressCase{"Localhost", "localhost", NULL, 80, B_OK, "127.0.0.1", 80},
        AddressCase{"NullHostIsAnyAddress", NULL, NULL, 0, B_OK, "0.0.0.0", 0},
        AddressCase{"ServiceFtp", "127.0.0.1", "ftp", 0, B_OK, "127.0.0.1", 21},
        AddressCase{"ServiceHttp", "localhost", "http", 0, B_OK, "127.0.0.1", 80},
        AddressCase{"NumericService", "10.0.0.1", "8021", 0, B_OK, "10.0.0.1", 8021},
        AddressCase{"UnknownService", "127.0.0.1", "no-such-service", 0, B_NAME_NOT_FOUND, "", 0},
        AddressCase{"ServiceOutOfRange", "127.0.0.1", "70000", 0, B_BAD_VALUE, "", 0},
        AddressCase{"ServiceWithJunk", "127.0.0.1", "21x", 0, B_BAD_VALUE, "", 0},
        AddressCase{"UnknownHost", "no-such-host.invalid", NULL, 21, B_NAME_NOT_FOUND, "", 0},
        AddressCase{"ShortDotted", "1.2.3", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"OctetTooLarge", "256.1.1.1", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"Empty", "", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"Blank", "ftp.example .org", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"EmptyLabel", "ftp..example", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"LeadingHyphen", "-ftp.example", NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"LabelTooLong", kLongLabelHost.c_str(), NULL, 21, B_BAD_VALUE, "", 0},
        AddressCase{"UrlNotHost", "ftp://example.org", NULL, 21, B_BAD_VALUE, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetAddressTest, OtherFormsAndCopies) {
    sockaddr_in inet{};
    inet.sin_family = AF_INET;
    inet.sin_port = htons(8080);
    inet.sin_addr.s_addr = htonl(0x0a000102);

    char host[INET_ADDRSTRLEN];
    unsigned short port = 0;
    const BNetAddress fromSockaddr(inet);
    ASSERT_EQ(fromSockaddr.GetAddr(host, &port), B_OK);
    EXPECT_STREQ(host, "10.0.1.2");
    EXPECT_EQ(port, 8080);

    // The in_addr stays in network byte order while the port beside it is a plain host-order
    // number.
    const BNetAddress fromInAddr(inet.sin_addr, 21);
    in_addr back{};
    ASSERT_EQ(fromInAddr.GetAddr(back, &port), B_OK);
    EXPECT_EQ(back.s_addr, inet.sin_addr.s_addr);
    EXPECT_EQ(port, 21);

    // A plain number is in host byte order.
    const BNetAddress fromNumber(static_cast<uint32>(INADDR_LOOPBACK), 7);
    ASSERT_EQ(fromNumber.GetAddr(host, &port), B_OK);
    EXPECT_STREQ(host, "127.0.0.1");

    BNetAddress copy(fromSockaddr);
    sockaddr_in copied{};
    ASSERT_EQ(copy.GetAddr(copied), B_OK);
    EXPECT_EQ(copied.sin_family, AF_INET);
    // The sockaddr_in form hands back network byte order, so the fields compare without
    // conversion.
    EXPECT_EQ(copied.sin_port, inet.sin_port);
    EXPECT_EQ(copied.sin_addr.s_addr, inet.sin_addr.s_addr);
    copy = fromNumber;
    ASSERT_EQ(copy.GetAddr(host, &port), B_OK);
    EXPECT_STREQ(host, "127.0.0.1");
    EXPECT_EQ(port, 7);
}

TEST(NetAddressTest, RejectsWhatIsNoIPv4Address) {
    // Cut to 16 bits, 70000 would silently become port 4464, so the range has to be checked on the
    // int.
    EXPECT_EQ(BNetAddress(static_cast<uint32>(INADDR_LOOPBACK), 70000).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BNetAddress(in_addr{}, -1).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BNetAddress("127.0.0.1", 70000).InitCheck(), B_BAD_VALUE);
    sockaddr_in other{};
    other.sin_family = AF_INET6;
    EXPECT_EQ(BNetAddress(other).InitCheck(), B_BAD_VALUE);
    // A NULL service is an error, unlike a NULL host, which means the wildcard address.
    EXPECT_EQ(BNetAddress("127.0.0.1", NULL, "tcp").InitCheck(), B_BAD_VALUE);

    // A failed SetTo does not leave the old address behind.
    BNetAddress address("127.0.0.1", 21);
    EXPECT_EQ(address.SetTo("bad..name", 21), B_BAD_VALUE);
    sockaddr_in left{};
    // GetAddr repeats the error of the failed SetTo instead of answering with 127.0.0.1.
    EXPECT_EQ(address.GetAddr(left), B_BAD_VALUE);
    EXPECT_EQ(address.GetAddr(nullptr, nullptr), B_BAD_VALUE);
}

// A name lookup that blocks until the test releases it.
class HeldLookup {
public:
    // The returned function holds its own reference to the state, so a helper thread that outlives
    // its caller, or even this object, still has a valid mutex to lock.
    HostResolver::Lookup Function() {
        auto state = fState;
        return [state](const std::string& name, in_addr* address) {
            std::unique_lock lock(state->mutex);
            // Recorded before the wait, so Calls counts lookups that have begun, not those that
            // have ended.
            state->names.push_back(name);
            // The wait gives up the mutex, which lets Release and Calls in meanwhile. Since
            // `released` is never reset, a lookup that starts after Release passes straight
            // through.
            state->condition.wait(lock, [&state] { return state->released; });
            address->s_addr = htonl(0x01020304);
            state->finished++;
            return B_OK;
        };
    }
    void Release() {
        std::lock_guard guard(fState->mutex);
        fState->released = true;
        fState->condition.notify_all();
    }
    // Waits for `count` lookups to end, so none outlives the test.
    bool Finished(int count) {
        // Takes the lock afresh for each check, so the lookup can get the mutex between checks to
        // finish. The count must match exactly.
        return nettest::eventually([this, count] {
            std::lock_guard guard(fState->mutex);
            return fState->finished == count;
        });
    }
    size_t Calls() {
        std::lock_guard guard(fState->mutex);
        return fState->names.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable condition;
        bool released = false;
        int finished = 0;
        std::vector<std::string> names;
    };
    // Shared with every function that Function hands out.
    std::shared_ptr<State> fState = std::make_shared<State>();
};

// The lookup is held until after Resolve returns, so only the 20000 microsecond (20 ms) limit can
// end the call. Finished then shows that the abandoned helper still runs to its end once released.
TEST(HostResolverTest, GivesUpOnALookupThatHangs) {
    HeldLookup lookup;
    in_addr address{};
    EXPECT_EQ(HostResolver::Resolve("slow.example", 20000, &address, lookup.Function()),
              B_TIMED_OUT);
    lookup.Release();
    EXPECT_TRUE(lookup.Finished(1));
}

TEST(HostResolverTest, PassesTheLookupsAnswerOn) {
    HeldLookup lookup;
    // Released in advance; otherwise the unbounded Resolve below would wait for ever.
    lookup.Release();
    in_addr address{};
    EXPECT_EQ(HostResolver::Resolve("ftp.example", B_INFINITE_TIMEOUT, &address, lookup.Function()),
              B_OK);
    EXPECT_EQ(ntohl(address.s_addr), 0x01020304u);

    const HostResolver::Lookup unknown = [](const std::string&, in_addr*) {
        return static_cast<status_t>(B_NAME_NOT_FOUND);
    };
    // The lookup's own error must come through unchanged.
    EXPECT_EQ(HostResolver::Resolve("nothing.example", B_INFINITE_TIMEOUT, &address, unknown),
              B_NAME_NOT_FOUND);
}

// With a time-out of 0 there is no time for a lookup, yet the valid address still gives B_OK.
// "10.1.2" is refused for its syntax, and the call count proves that neither text was looked up.
TEST(HostResolverTest, DottedTextNeverReachesTheLookup) {
    HeldLookup lookup;
    in_addr address{};
    EXPECT_EQ(HostResolver::Resolve("10.1.2.3", 0, &address, lookup.Function()), B_OK);
    EXPECT_EQ(HostResolver::Resolve("10.1.2", 0, &address, lookup.Function()), B_BAD_VALUE);
    EXPECT_EQ(lookup.Calls(), 0u);
}

// Shared by the test and the thread it kills. It lives on the test's stack, so the test must wait
// for the thread before it returns.
struct KilledLookup {
    HostResolver::Lookup lookup;
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> guardRan{false};
};

int32 resolve_until_killed(void* data) {
    auto* killed = static_cast<KilledLookup*>(data);
    // The destructor runs on a normal return and also when the kill unwinds the stack, so
    // `guardRan` without `returned` means that the thread was unwound out of Resolve.
    struct Guard {
        std::atomic<bool>& flag;
        ~Guard() { flag = true; }
    } guard{killed->guardRan};
    killed->entered = true;
    in_addr address{};
    HostResolver::Resolve("stuck.example", B_INFINITE_TIMEOUT, &address, killed->lookup);
    killed->returned = true;
    return 0;
}

TEST(HostResolverTest, AKilledThreadStopsWaitingForTheLookup) {
    HeldLookup lookup;
    KilledLookup killed;
    killed.lookup = lookup.Function();
    const thread_id thread =
        spawn_thread(resolve_until_killed, "stuck lookup", B_NORMAL_PRIORITY, &killed);
    ASSERT_GE(thread, 0);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // Waits until the helper is inside the lookup, so the kill comes after Resolve has handed the
    // name over.
    ASSERT_TRUE(nettest::eventually([&lookup] { return lookup.Calls() == 1; }));
    EXPECT_EQ(kill_thread(thread), B_OK);
    // Kept in a variable and checked only after the clean-up, so that a failure here cannot skip
    // the release and the wait for the thread.
    const bool unwound = nettest::eventually([&killed] { return killed.guardRan.load(); });
    lookup.Release(); // ends the helper (and, should the kill have failed, the wait)
    status_t exitValue = B_OK;
    // After this the thread no longer touches `killed`, and its flags are final.
    wait_for_thread(thread, &exitValue);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(killed.returned);
    EXPECT_TRUE(lookup.Finished(1));
}

} // namespace
