// An IPv4 socket address (address and port) made from a host name or text.
//
// Setting an address from a host resolves it at once: dotted text is parsed
// directly, a name goes through getaddrinfo. getaddrinfo cannot be cancelled,
// so a name lookup runs on a helper thread that the caller waits for at most
// kHostLookupTimeout (and a killed caller unwinds from that wait); a lookup
// that outlives the wait finishes on its own and its answer is dropped.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

#include <netinet/in.h>

// The longest a name lookup may keep its caller waiting.
constexpr bigtime_t kHostLookupTimeout = 15000000;

class BNetAddress {
public:
    // A NULL host is the wildcard address (INADDR_ANY).
    BNetAddress(const char* host = NULL, unsigned short port = 0);
    // The same for a literal port: ("host", 0) would otherwise be ambiguous
    // with the service form. A port outside 0..65535 gives B_BAD_VALUE.
    BNetAddress(const char* host, int port);
    // The port comes from a service name ("ftp") or number ("21") of the
    // protocol ("tcp" or "udp").
    BNetAddress(const char* host, const char* service, const char* protocol = "tcp");
    BNetAddress(const sockaddr_in& address);
    BNetAddress(in_addr address, int port = 0);
    // `address` is in host byte order (INADDR_LOOPBACK, say).
    BNetAddress(uint32 address, int port = 0);
    BNetAddress(const BNetAddress& other);
    virtual ~BNetAddress();

    BNetAddress& operator=(const BNetAddress& other);

    // B_OK once set; the error of the last SetTo otherwise.
    status_t InitCheck() const;

    // Each answers B_OK, or an error that InitCheck keeps: B_BAD_VALUE for
    // text that is no host name or address, B_NAME_NOT_FOUND for an unknown
    // host or service, B_TIMED_OUT when the lookup took too long.
    status_t SetTo(const char* host, const char* service, const char* protocol = "tcp");
    status_t SetTo(const char* host = NULL, unsigned short port = 0);
    status_t SetTo(const char* host, int port);
    status_t SetTo(const sockaddr_in& address);
    status_t SetTo(in_addr address, int port = 0);
    status_t SetTo(uint32 address, int port = 0);

    // `host` receives the dotted address and needs INET_ADDRSTRLEN (16)
    // bytes; `port` (may be NULL) receives the port in host byte order.
    status_t GetAddr(char* host, unsigned short* port = NULL) const;
    status_t GetAddr(sockaddr_in& address) const;
    status_t GetAddr(in_addr& address, unsigned short* port = NULL) const;

private:
    void Unset(status_t status);

    sockaddr_in fAddress{};
    status_t fStatus = B_NO_INIT;
};
