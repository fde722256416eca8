// Turns host and service text into an IPv4 address and a port.
//
// Dotted text never reaches the resolver. A name is looked up on a helper
// thread while the caller waits through interruptible_wait, because
// getaddrinfo can be neither cancelled nor given a time-out: the caller
// stops waiting at its deadline or when it is killed, and the helper, which
// owns nothing but its shared answer, finishes by itself later.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <netinet/in.h>
#include <string>

namespace BPrivate {

class HostResolver {
public:
    // Looks one name up, blocking; answers B_OK and the address, or an error.
    using Lookup = std::function<status_t(const std::string& name, in_addr* address)>;

    // Dotted text, or a name looked up with getaddrinfo. The caller waits at
    // most `timeout` microseconds for a lookup (B_TIMED_OUT after that).
    static status_t Resolve(const char* host, bigtime_t timeout, in_addr* address);
    // The same with another name lookup (tests stand in for the network).
    static status_t Resolve(const char* host, bigtime_t timeout, in_addr* address,
                            const Lookup& lookup);

    // A service name of /etc/services for the protocol, or a decimal port.
    static status_t ResolveService(const char* service, const char* protocol, uint16* port);

    // getaddrinfo for one IPv4 address of `name`, blocking.
    static status_t LookUpName(const std::string& name, in_addr* address);

    // Whether `host` has the syntax of a host name (labels of letters,
    // digits, '-' and '_', a top label that is not all digits).
    static bool IsHostName(const char* host);

private:
    static status_t LookUpBounded(const std::string& name, bigtime_t timeout, in_addr* address,
                                  const Lookup& lookup);
};

} // namespace BPrivate
