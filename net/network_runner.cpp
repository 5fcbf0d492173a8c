/*
 * Each frame's update drives whichever transport PBNetworkWrapper currently uses, WebSocket or
 * plain TCP.
 */
#include "net/network_runner.h"

#include "engine/core/object.h"
#include "net/pb_network_wrapper.h"

namespace net {

void NetworkRunner::Awake() { engine::Object::DontDestroyOnLoad(&GetGameObject()); }

void NetworkRunner::Update() { PBNetworkWrapper::RunNetwork(); }

}  // namespace net
