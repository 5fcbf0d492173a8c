#include "net/network_runner.h"

#include "engine/core/object.h"
#include "net/network_manager.h"

namespace net {

void NetworkRunner::Awake() { engine::Object::DontDestroyOnLoad(&GetGameObject()); }

void NetworkRunner::Update() { NetworkManager::RunNetwork(); }

}  // namespace net
