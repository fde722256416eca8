// IPv4 socket addresses from host and service text (see NetAddress.h).

#include <NetAddress.h>

#include "HostResolver.h"

#include <Errors.h>

#include <arpa/inet.h>
#include <cstring>

using BPrivate::HostResolver;

namespace {

// Holds one IPv4 socket address together with the status of the last attempt to set it. The
// constructors that take parts call the matching SetTo; host text goes through HostResolver, after
// any service name has become a port. A setter that succeeds stores address and port in network
// byte order with B_OK, and one that fails leaves a cleared address and the reason. The GetAddr
// overloads return that reason instead of an address. valid_port comes before each narrowing of an
// int port, since 65536 would otherwise wrap to 0.
bool valid_port(int port) {
    return port >= 0 && port <= 65535;
}

} // namespace

BNetAddress::BNetAddress(const char* host, unsigned short port) {
    SetTo(host, port);
}

BNetAddress::BNetAddress(const char* host, int port) {
    SetTo(host, port);
}

BNetAddress::BNetAddress(const char* host, const char* service, const char* protocol) {
    SetTo(host, service, protocol);
}

BNetAddress::BNetAddress(const sockaddr_in& address) {
    SetTo(address);
}

BNetAddress::BNetAddress(in_addr address, int port) {
    SetTo(address, port);
}

BNetAddress::BNetAddress(uint32 address, int port) {
    SetTo(address, port);
}

BNetAddress::BNetAddress(const BNetAddress& other) = default;

BNetAddress::~BNetAddress() = default;

BNetAddress& BNetAddress::operator=(const BNetAddress& other) = default;

status_t BNetAddress::InitCheck() const {
    return fStatus;
}

void BNetAddress::Unset(status_t status) {
    std::memset(&fAddress, 0, sizeof fAddress);
    fAddress.sin_family = AF_INET;
    fStatus = status;
}

status_t BNetAddress::SetTo(const char* host, const char* service, const char* protocol) {
    uint16 port = 0;
    const status_t status = HostResolver::ResolveService(service, protocol, &port);
    if (status != B_OK) {
        Unset(status);
        return status;
    }
    return SetTo(host, port);
}

status_t BNetAddress::SetTo(const char* host, unsigned short port) {
    // Resolve can leave by an exception when its wait is killed; the object then reads as unset
    // instead of keeping its old address.
    Unset(B_NO_INIT);
    in_addr address{};
    // A null host keeps this wildcard address and needs no lookup.
    address.s_addr = htonl(INADDR_ANY);
    if (host != NULL) {
        const status_t status = HostResolver::Resolve(host, kHostLookupTimeout, &address);
        if (status != B_OK) {
            fStatus = status;
            return status;
        }
    }
    fAddress.sin_addr = address;
    fAddress.sin_port = htons(port);
    fStatus = B_OK;
    return B_OK;
}

status_t BNetAddress::SetTo(const char* host, int port) {
    if (!valid_port(port)) {
        Unset(B_BAD_VALUE);
        return B_BAD_VALUE;
    }
    return SetTo(host, static_cast<unsigned short>(port));
}

status_t BNetAddress::SetTo(const sockaddr_in& address) {
    if (address.sin_family != AF_INET) {
        Unset(B_BAD_VALUE);
        return B_BAD_VALUE;
    }
    Unset(B_OK);
    fAddress.sin_addr = address.sin_addr;
    // Already in network byte order, so it is copied without htons.
    fAddress.sin_port = address.sin_port;
    return B_OK;
}

status_t BNetAddress::SetTo(in_addr address, int port) {
    if (!valid_port(port)) {
        Unset(B_BAD_VALUE);
        return B_BAD_VALUE;
    }
    Unset(B_OK);
    fAddress.sin_addr = address;
    fAddress.sin_port = htons(static_cast<uint16>(port));
    return B_OK;
}

status_t BNetAddress::SetTo(uint32 address, int port) {
    in_addr inet{};
    // The number is in host byte order, unlike an in_addr: 0x7F000001 means 127.0.0.1.
    inet.s_addr = htonl(address);
    return SetTo(inet, port);
}

status_t BNetAddress::GetAddr(char* host, unsigned short* port) const {
    if (fStatus != B_OK)
        return fStatus;
    if (host == NULL)
        return B_BAD_VALUE;
    // The caller's buffer must hold INET_ADDRSTRLEN bytes, 16 with the closing zero, whatever the
    // length of the address.
    if (inet_ntop(AF_INET, &fAddress.sin_addr, host, INET_ADDRSTRLEN) == NULL)
        return B_ERROR;
    if (port != NULL)
        *port = ntohs(fAddress.sin_port);
    return B_OK;
}

status_t BNetAddress::GetAddr(sockaddr_in& address) const {
    if (fStatus != B_OK)
        return fStatus;
    address = fAddress;
    return B_OK;
}

status_t BNetAddress::GetAddr(in_addr& address, unsigned short* port) const {
    if (fStatus != B_OK)
        return fStatus;
    // The address stays in network byte order, while the port below is converted to host order.
    address = fAddress.sin_addr;
    if (port != NULL)
        *port = ntohs(fAddress.sin_port);
    return B_OK;
}
