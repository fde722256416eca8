// Host and service resolution with a bounded wait (see HostResolver.h).

#include "HostResolver.h"

#include <Errors.h>
#include <OS.h>
#include <private/kernel/ThreadWait.h>

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace BPrivate {

namespace {

// Turns host text into an IPv4 address and service text into a port. Resolve takes a dotted
// address at once, filters other text through IsHostName and passes the rest to LookUpBounded,
// which runs the lookup on a helper thread and waits for it up to a deadline. Both threads share a
// PendingLookup, whose mutex guards the answer and whose done flag says that it may be read. If
// the wait ends early, the helper is detached and finishes alone. ResolveService needs no helper:
// it parses digits itself and asks the services database for names.
constexpr size_t kMaxHostNameLength = 253;
constexpr size_t kMaxLabelLength = 63;

// The answer of one lookup, shared by the waiting caller and the helper
// thread, so that whichever of them finishes last frees it.
struct PendingLookup {
    std::mutex lock;
    std::condition_variable condition;
    bool done = false;
    status_t status = B_ERROR;
    in_addr address{};
};

status_t status_from_gai(int error) {
    switch (error) {
    case 0:
        return B_OK;
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_FAIL:
    case EAI_ADDRFAMILY:
        return B_NAME_NOT_FOUND;
    case EAI_AGAIN:
        // The name servers did not answer in time.
        return B_TIMED_OUT;
    case EAI_MEMORY:
        return B_NO_MEMORY;
    case EAI_FAMILY:
    case EAI_SOCKTYPE:
        return B_NOT_SUPPORTED;
    case EAI_SYSTEM:
        // The cause is in errno, so this must run on the thread that called getaddrinfo, before
        // another call changes it.
        return status_from_errno(errno);
    default:
        return B_ERROR;
    }
}

bool is_label_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

} // namespace

bool HostResolver::IsHostName(const char* host) {
    if (host == nullptr)
        return false;
    // Reads at most 255 characters. A name of 253 plus the root dot is 254 long and passes; at
    // 255, at least 254 remain without the dot, which is too long.
    size_t length = strnlen(host, kMaxHostNameLength + 2);
    if (length > 0 && host[length - 1] == '.')
        length--; // the root label of a fully qualified name
    if (length == 0 || length > kMaxHostNameLength)
        return false;

    size_t labelStart = 0;
    bool labelAllDigits = true;
    // Runs one step past the last character, so that the end closes the final label just as a dot
    // does: "a.b" closes labels at 1 and 3.
    for (size_t i = 0; i <= length; i++) {
        if (i == length || host[i] == '.') {
            const size_t labelLength = i - labelStart;
            if (labelLength == 0 || labelLength > kMaxLabelLength)
                return false;
            if (host[labelStart] == '-' || host[i - 1] == '-')
                return false;
            if (i == length && labelAllDigits)
                return false; // looks like an address, but inet_pton refused it
            labelStart = i + 1;
            labelAllDigits = true;
            continue;
        }
        if (!is_label_character(host[i]))
            return false;
        if (host[i] < '0' || host[i] > '9')
            labelAllDigits = false;
    }
    return true;
}

status_t HostResolver::LookUpName(const std::string& name, in_addr* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (error != 0)
        return status_from_gai(error);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr &&
            entry->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in inet;
            std::memcpy(&inet, entry->ai_addr, sizeof inet);
            *address = inet.sin_addr;
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t HostResolver::LookUpBounded(const std::string& name, bigtime_t timeout, in_addr* address,
                                     const Lookup& lookup) {
    auto pending = std::make_shared<PendingLookup>();
    std::thread helper;
    try {
        // Captured by value, because the helper may outlive this call and its arguments.
        helper = std::thread([pending, name, lookup] {
            in_addr found{};
            status_t status = B_ERROR;
            try {
                status = lookup(name, &found);
            } catch (const std::bad_alloc&) {
                // An exception that leaves a thread's function ends the program, so this one
                // becomes a status.
                status = B_NO_MEMORY;
            }
            // Taken only after the lookup, so that a slow one does not keep the caller from timing
            // out.
            std::lock_guard guard(pending->lock);
            pending->status = status;
            pending->address = found;
            pending->done = true;
            pending->condition.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread to spare: look the name up here, without the bound.
        return lookup(name, address);
    }

    bigtime_t deadline = B_INFINITE_TIMEOUT;
    // Comparing with the time that is left avoids overflow in the sum. Negative and huge timeouts
    // keep the infinite deadline.
    if (timeout >= 0 && timeout < B_INFINITE_TIMEOUT - system_time())
        deadline = system_time() + timeout;

    std::unique_lock lock(pending->lock);
    status_t waited;
    try {
        waited = interruptible_wait(pending->condition, lock, deadline,
                                    [&pending] { return pending->done; });
    } catch (...) {
        // Destroying a std::thread that is still joinable ends the program, so the helper is
        // detached before the exception travels on.
        lock.unlock();
        helper.detach();
        throw;
    }
    if (waited != B_OK) {
        lock.unlock();
        helper.detach(); // its answer comes too late; it frees `pending` when done
        return waited;
    }
    const status_t status = pending->status;
    if (status == B_OK)
        *address = pending->address;
    lock.unlock();
    helper.join(); // it only has to return
    return status;
}

status_t HostResolver::Resolve(const char* host, bigtime_t timeout, in_addr* address) {
    return Resolve(host, timeout, address, &HostResolver::LookUpName);
}

status_t HostResolver::Resolve(const char* host, bigtime_t timeout, in_addr* address,
                               const Lookup& lookup) {
    if (host == nullptr || address == nullptr)
        return B_BAD_VALUE;
    // Needs all four decimal parts: "10.1" fails here, and then in IsHostName because its last
    // label is all digits.
    if (inet_pton(AF_INET, host, address) == 1)
        return B_OK;
    if (!IsHostName(host))
        return B_BAD_VALUE;
    return LookUpBounded(host, timeout, address, lookup);
}

status_t HostResolver::ResolveService(const char* service, const char* protocol, uint16* port) {
    if (service == nullptr || port == nullptr || service[0] == '\0')
        return B_BAD_VALUE;

    if (service[0] >= '0' && service[0] <= '9') {
        uint32 value = 0;
        for (const char* c = service; *c != '\0'; c++) {
            if (*c < '0' || *c > '9')
                return B_BAD_VALUE;
            value = value * 10 + static_cast<uint32>(*c - '0');
            // Checked after each digit, so value stays below 655360 and cannot overflow, however
            // long the text is.
            if (value > 65535)
                return B_BAD_VALUE;
        }
        *port = static_cast<uint16>(value);
        return B_OK;
    }

    servent entry;
    servent* found = nullptr;
    char buffer[1024];
    const int error = getservbyname_r(service, protocol, &entry, buffer, sizeof buffer, &found);
    // ENOENT only means that there is no such service; the null check below answers it.
    if (error != 0 && error != ENOENT)
        return status_from_errno(error);
    if (found == nullptr)
        return B_NAME_NOT_FOUND;
    *port = ntohs(static_cast<uint16>(found->s_port));
    return B_OK;
}

} // namespace BPrivate
