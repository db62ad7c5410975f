#pragma once
// The dispatcher's per-frame driver: a component on the persistent node "KestrelSdkDispatcher"
// that drains EngineMainThreadDispatcher once per frame on the main thread.

#include "engine/Component.h"

namespace KestrelSDK {

class DispatcherDriver final : public Component {
 public:
  void Update() override;
  void OnDestroy() override;
  // The driver in the scene, creating its node when there is none.
  static DispatcherDriver* EnsureInScene();
  static bool Exists();
};

}  // namespace KestrelSDK
