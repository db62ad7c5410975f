#pragma once
// ToastHost: the one persistent component that shows toasts. It owns its overlay canvas
// ("[ToastHost]", sorting order 32000, never a pointer target) with a "SafeArea" child fitted to
// the device's safe area, and it queues, merges, throttles, lays out, stacks and fades the
// toasts on the unscaled clock. Views are pooled: a toast's text is measured only when it is
// shown, merged, or when the safe area changes. Created on demand by Instance(); forgotten when
// its node is destroyed, so the next Toast::Show makes a new one. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/toast/Toast.h"
#include "app/toast/ToastConfig.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"

class CanvasGroup;
class Image;
class Label;
class Node;

// The visual of a toast on screen; idle ones wait in the host's pool.
struct ToastView {
  Ref<Node> rect;                  // the plate node "Toast"
  CanvasGroup* group = nullptr;    // its fade group
  Image* background = nullptr;     // the plate image
  Label* label = nullptr;          // the text
  float targetY = 0;               // where the stacking wants it
};

// One toast, from Show until it has faded out or was dropped.
struct ToastEntry {
  enum Phase { FadingIn = 0, Holding = 1, FadingOut = 2 };

  std::string text;
  ToastOptions options;
  int32_t mergedValue = 0;
  float lastMergeTime = 0;
  float createdTime = 0;
  float phaseTime = 0;
  int phase = FadingIn;
  bool finished = false;
  ToastView* view = nullptr;  // while on screen
  ToastHandle handle;
};

class ToastHost final : public Component {
 public:
  using Entry = ToastEntry;
  using View = ToastView;
  using EntryPtr = std::shared_ptr<Entry>;

  // The host, created with its canvas when there is none.
  static ToastHost* Instance();
  static bool HasInstance();

  // The work of Toast::Show.
  ToastHandle Enqueue(const std::string& text, const ToastOptions& options);
  void Close(const EntryPtr& entry);
  void HideAll();
  void ClearByKey(const std::string& key);

  // Inspection (tests, tools).
  const std::vector<EntryPtr>& Visible() const { return visible; }
  const std::vector<EntryPtr>& Queued() const { return queued; }
  Node* SafeRoot() const;
  size_t PoolSize() const { return pool.size(); }

  void Update() override;
  void OnDestroy() override;

 private:
  void Build();
  void Merge(Entry& e, const std::string& text, const ToastOptions& options, float now);
  void Activate(const EntryPtr& e);
  View* TakeView();
  void LayOut(Entry& e);
  void Restack(bool snapNewest);
  // Moves whole columns of different anchors apart so no two toasts ever overlap.
  void SeparateColumns();
  void Recycle(EntryPtr e);  // by value: it may hold the last reference
  void OnSceneChanged();
  bool Throttled(const std::string& text, float now);

  static inline Ref<ToastHost> instance;

  Ref<Node> safeRoot;
  std::vector<EntryPtr> visible;  // oldest first
  std::vector<EntryPtr> queued;   // display order
  std::vector<std::unique_ptr<View>> views;  // every view ever built (owned here, nodes by the tree)
  std::vector<View*> pool;                   // idle views, a stack
  std::unordered_map<std::string, float> lastShownByText;
  Rect lastSafeArea;
  Vector2 lastScreen;
  std::optional<Event<>::Token> sceneToken;
};
