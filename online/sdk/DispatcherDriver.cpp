/*
 * Keeps a single driver at hand for the dispatcher: the remembered one, else one found in the
 * scene, else a new one on a persistent node. When a driver is destroyed it tells the dispatcher,
 * which then takes no more work.
 */
#include "online/sdk/DispatcherDriver.h"

#include "engine/Engine.h"
#include "engine/Node.h"
#include "online/sdk/EngineMainThreadDispatcher.h"

namespace KestrelSDK {

namespace {
DispatcherDriver* current = nullptr;
}

void DispatcherDriver::Update() { EngineMainThreadDispatcher::Pump(); }

void DispatcherDriver::OnDestroy() {
  if (current == this) current = nullptr;
  EngineMainThreadDispatcher::DriverGone();
}

bool DispatcherDriver::Exists() { return current != nullptr; }

DispatcherDriver* DispatcherDriver::EnsureInScene() {
  if (current != nullptr) return current;
  // Adopts a driver already in the scene instead of adding another.
  for (Node* root : Engine::Roots()) {
    if (auto* found = root->GetComponentInChildren<DispatcherDriver>(true)) {
      current = found;
      return current;
    }
  }
  Node* node = Node::Create(EngineMainThreadDispatcher::DriverNodeName);
  node->DontDestroyOnLoad();
  current = node->AddComponent<DispatcherDriver>();
  return current;
}

}  // namespace KestrelSDK
