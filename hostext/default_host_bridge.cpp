#include "hostext/host_bridge.h"

namespace hostext {

// A desktop has no host app: the stub.
std::unique_ptr<HostBridge> DefaultHostBridge() { return std::make_unique<HostBridge>(); }

}  // namespace hostext
