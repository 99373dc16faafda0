#include "platform/net/netsystem.h"

namespace zel::net {

Stream::~Stream() = default;
Listener::~Listener() = default;
Datagrams::~Datagrams() = default;
NetSystem::~NetSystem() = default;

}  // namespace zel::net
