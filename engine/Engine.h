#pragma once
// The frame loop. One call to Step runs one frame in the order documented in engine/README.md:
//   1. time: Time.* advance (scaled delta: real delta clamped to maximumDeltaTime, × timeScale)
//   2. input: key states latched, queued pointer actions routed (EventSystem)
//   3. Start for every component enabled since the last frame (creation order)
//   4. Update for every enabled, active component (creation order)
//   5. Tweens::Update(deltaTime, unscaledDeltaTime), then AudioDevice::Update (headless mixing)
//   6. LateUpdate
//   7. destroy: nodes and components marked by Destroy get OnDisable/OnDestroy and are freed
//   8. layout: rects of every canvas and size-change notices, repeated while the notices change
//      sizes (at most MaxLayoutRounds rounds); then the draw list is built from the settled layout
// Back-ends call Step once per displayed frame; tests and bots call it with a fixed delta.

#include <functional>
#include <string_view>
#include <memory>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Event.h"

class Node;
class Component;
class Image;

class Engine {
 public:
  static void Step(float unscaledDelta);
  // The draw list built by the last Step (or by BuildDrawList).
  static const DrawList& LastDrawList() { return drawList; }
  // Layout and draw list of the current state without advancing time.
  static void BuildDrawList();
  // Rounds of size-change notices one layout may take before it draws what it has.
  static constexpr int MaxLayoutRounds = 4;

  // Scene roots in creation order.
  static std::vector<Node*> Roots();
  // Root by name (first match), or null.
  static Node* FindRoot(std::string_view name);
  // Node by full path from a root ("[App]/Canvas/Screens"); null when missing.
  static Node* Find(std::string_view path);
  // Destroys every root not marked DontDestroyOnLoad (now) and raises SceneChanged.
  static void LoadScene();
  static inline Event<> SceneChanged;

  // Host notices, forwarded to every active component and to Application's events. A pause
  // also pauses the mixer; quitting flushes the preference store after the quit handlers.
  static void NotifyPause(bool paused);
  static void NotifyQuit();

  // Frees everything marked by Destroy now (the frame loop does this in step 7).
  static void FlushDestroyed();
  // Kills every tween, destroys every node, resets the mixer (voices stopped, volume 1, not
  // paused), forgets the preference store's memory (unsaved changes too: save first), runs the
  // hooks, then resets Time, Input, Screen, Application: a clean start for tests.
  static void Reset();
  // Run by Reset for services above the engine that want the same clean start.
  static inline std::vector<std::function<void()>> resetHooks;

  static bool InFrame() { return inFrame; }

 private:
  friend class Node;
  friend class Component;
  static void Register(Component* c);
  static void AdoptRoot(std::unique_ptr<Node> root);
  static std::unique_ptr<Node> ReleaseRoot(Node* root);
  static void QueueDestroy(Node* node);
  static void QueueDestroy(Component* component);
  // Runs OnDisable/OnDestroy for the subtree and frees it.
  static void FreeNode(Node* node);
  static void FreeComponent(Component* component);
  // Delivers Awake / OnEnable / OnDisable so they match the component's enabled-and-active state.
  static void SyncEnabled(Component* c);
  static void ApplyMask(DrawList& list, size_t firstVertex, size_t firstIndex, const Image& shape,
                        const Matrix2D& worldToMask, const Rect& maskRect, float pixelScale);
  // Step 8's layout: size-change notices until the sizes settle.
  static void Layout();
  static void NoteSizes(Node& n, const Matrix2D& parentWorld, const Rect& parentRect, bool isCanvasRoot);
  static void Visit(Node& n, const Matrix2D& parentWorld, const Rect& parentRect, float alpha, ClipRect clip,
                    float pixelScale, DrawList& list, bool isCanvasRoot);
  static inline DrawList drawList;
  static inline bool inFrame = false;
};
