/*
 * Holds the interfaces' destructors and works out which of this machine's addresses a datagram
 * came in on, trying the surest evidence first.
 */
#include "platform/net/netsystem.h"

#include <QHostAddress>

namespace zel::net {

Stream::~Stream() = default;
Listener::~Listener() = default;
Datagrams::~Datagrams() = default;
NetSystem::~NetSystem() = default;

QString arrivalAddress(const QString& destination, int interfaceIndex, const QString& sender,
                       const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& a : addresses)
        if (a.address == destination) return a.address;
    const QHostAddress from(sender);
    auto onSendersSubnet = [&](const InterfaceAddress& a) {
        return !from.isNull() && from.isInSubnet(QHostAddress(a.address), a.prefixLength);
    };
    if (interfaceIndex > 0) {
        for (const InterfaceAddress& a : addresses)
            if (a.interfaceIndex == interfaceIndex && onSendersSubnet(a)) return a.address;
        for (const InterfaceAddress& a : addresses)
            if (a.interfaceIndex == interfaceIndex) return a.address;
    }
    for (const InterfaceAddress& a : addresses)
        if (onSendersSubnet(a)) return a.address;
    return {};
}

}  // namespace zel::net
