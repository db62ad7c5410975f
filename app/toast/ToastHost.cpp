/*
 * Runs toasts from request to end on unscaled time. Enqueue merges a request into a toast with the
 * same key, shows it, queues it or drops it; Update then advances the fades, promotes waiting
 * toasts into free slots and glides plates towards their targetY. LayOut has to run before
 * Restack, which stacks by the plate heights LayOut sets. Callers hold weak handles, so each path
 * that ends an entry also sets its finished flag, which is what the handles check.
 */
#include "app/toast/ToastHost.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "look/Ui.h"

namespace {

// Stands for "no limit" when a label is measured, so the text's natural size comes back.
constexpr float Unbounded = 1e6f;

// The throttle map only needs texts shown within the throttle window; prune it past this size.
constexpr size_t ThrottleMapLimit = 64;

bool SameRect(const Rect& a, const Rect& b) { return a == b; }

// Does nothing for a toast without a view. Clamping absorbs the overshoot of a fade's last frame:
// 0.18 s into a 0.15 s fade-in gives 1.2, applied as 1.
void SetAlpha(ToastEntry& e, float alpha) {
  if (e.view && e.view->group) e.view->group->alpha = Mathf::Clamp01(alpha);
}

}  // namespace

// ---- Instance ----

ToastHost* ToastHost::Instance() {
  // A host already marked destroyed counts as none, so a new one is built even if the reference
  // still resolves.
  if (ToastHost* host = instance.Get(); host && !host->IsDestroyed()) return host;
  Node* root = Node::Create("[ToastHost]");
  root->DontDestroyOnLoad();
  root->layer = 5;
  ToastHost* host = root->AddComponent<ToastHost>();
  instance = host;
  host->Build();
  return host;
}

bool ToastHost::HasInstance() {
  ToastHost* host = instance.Get();
  return host && !host->IsDestroyed();
}

void ToastHost::Build() {
  Node* root = GetNode();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = ToastConfig::SortingOrder;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = ToastConfig::ReferenceResolution;
  scaler->matchWidthOrHeight = 1;
  auto* group = root->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  Node* safe = Ui::Rect("SafeArea", root);
  Ui::FitSafeArea(safe);
  safeRoot = safe;
  lastSafeArea = Screen::SafeArea();
  lastScreen = {static_cast<float>(Screen::width), static_cast<float>(Screen::height)};

  // The callback captures a Ref rather than this, so a scene change arriving after the host is
  // gone finds null and does nothing.
  Ref<ToastHost> self = this;
  sceneToken = Engine::SceneChanged.Subscribe([self] {
    if (ToastHost* host = self.Get()) host->OnSceneChanged();
  });
}

Node* ToastHost::SafeRoot() const { return safeRoot.Get(); }

void ToastHost::OnDestroy() {
  if (sceneToken) Engine::SceneChanged.Unsubscribe(*sceneToken);
  sceneToken.reset();
  // An entry can outlive the host when a caller holds it, so its view pointer is cleared before
  // the views are freed below, and finished makes its handle inactive.
  for (auto& e : visible) e->finished = true, e->view = nullptr;
  for (auto& e : queued) e->finished = true;
  visible.clear();
  queued.clear();
  pool.clear();
  views.clear();
  if (instance.Get() == this) instance.Reset();
}

// ---- Enqueue and merge ----

bool ToastHost::Throttled(const std::string& text, float now) {
  auto it = lastShownByText.find(text);
  // A refused text does not renew its time. With 0.3 s, a text shown at 0.0 is refused at 0.2 and
  // accepted again at 0.35.
  if (it != lastShownByText.end() && now - it->second < ToastConfig::ThrottleSeconds) return true;
  if (lastShownByText.size() >= ThrottleMapLimit) {
    // Expired times can go because they would no longer refuse anything; times still inside the
    // window stay, even if that leaves the map above the limit.
    std::erase_if(lastShownByText, [now](const auto& kv) { return now - kv.second >= ToastConfig::ThrottleSeconds; });
  }
  lastShownByText[text] = now;
  return false;
}

// Merging is tried before the empty-text and throttle checks, so rapid calls with one key keep
// adding up. When the screen is full, immediate bypasses the queue policy.
ToastHandle ToastHost::Enqueue(const std::string& rawText, const ToastOptions& options) {
  const float now = Time::unscaledTime;
  if (!options.mergeKey.empty()) {
    EntryPtr target;
    bool onScreen = false;
    for (const auto& e : visible) {
      if (!e->finished && e->options.mergeKey == options.mergeKey) {
        target = e;
        onScreen = true;
        break;
      }
    }
    if (!target) {
      for (const auto& e : queued) {
        if (e->options.mergeKey == options.mergeKey) {
          target = e;
          break;
        }
      }
    }
    // A toast on screen accepts a merge at any age, even while fading out. A waiting one accepts
    // it only within 1.5 s of its last merge; later calls make a separate toast whose total starts
    // afresh.
    if (target && (onScreen || now - target->lastMergeTime <= ToastConfig::MergeWindowSeconds)) {
      Merge(*target, rawText, options, now);
      return target->handle;
    }
  }

  std::string text = options.mergeText ? options.mergeText(options.mergeValue) : rawText;
  if (text.empty()) return {};
  if (options.mergeKey.empty() && Throttled(text, now)) return {};

  auto e = std::make_shared<Entry>();
  e->text = std::move(text);
  e->options = options;
  e->mergedValue = options.mergeValue;
  e->lastMergeTime = e->createdTime = now;
  // The handle inside the entry is weak, so the entry does not keep itself alive.
  e->handle = ToastHandle(e);

  const bool full = static_cast<int>(visible.size()) >= ToastConfig::MaxVisible;
  if (full && !options.immediate) {
    switch (options.queuePolicy) {
      case ToastQueuePolicy::Queue: {
        // A full queue refuses the newcomer whatever its priority.
        if (static_cast<int>(queued.size()) >= ToastConfig::MaxQueued) {
          e->finished = true;
          return e->handle;
        }
        // Inserts before the first lower priority, so equal priorities keep their arrival order: a
        // new 2 joining 5, 2, 0 gives 5, 2, 2, 0.
        auto at = std::find_if(queued.begin(), queued.end(),
                               [&](const EntryPtr& q) { return q->options.priority < options.priority; });
        queued.insert(at, e);
        return e->handle;
      }
      case ToastQueuePolicy::DropIfFull:
        e->finished = true;
        return e->handle;
      case ToastQueuePolicy::ReplaceOldest:
        break;
    }
  }
  // Reached by immediate and ReplaceOldest toasts. The oldest one leaves at once without fading,
  // which frees its view for Activate to reuse.
  if (full) Recycle(visible.front());
  Activate(e);
  return e->handle;
}

// Takes only the value or text from the new call; the entry keeps its first options, including its
// own mergeText. A total of 10 merged with 5 builds the text for 15. Without a builder, empty text
// leaves the old text but still renews the merge time.
void ToastHost::Merge(Entry& e, const std::string& text, const ToastOptions& options, float now) {
  if (e.options.mergeText) {
    e.mergedValue += options.mergeValue;
    e.text = e.options.mergeText(e.mergedValue);
  } else if (!text.empty()) {
    e.text = text;
  }
  e.lastMergeTime = now;
  if (!e.view) return;
  e.view->label->text = e.text;
  const float before = e.view->rect->sizeDelta.y;
  LayOut(e);
  // A toast still fading in carries on undisturbed. One that is holding or fading out returns to
  // full alpha and starts its hold time again.
  if (e.phase != Entry::FadingIn) {
    e.phase = Entry::Holding;
    e.phaseTime = 0;
    SetAlpha(e, 1);
  }
  // Stacking depends on heights alone, so a change of width needs no restack.
  if (e.view->rect->sizeDelta.y != before) Restack(false);
}

// ---- Showing ----

ToastHost::View* ToastHost::TakeView() {
  // Views are never freed while the host lives, and each is allocated separately, so the raw
  // pointers in the pool and the entries stay valid as the views vector grows.
  if (!pool.empty()) {
    View* v = pool.back();
    pool.pop_back();
    return v;
  }
  auto view = std::make_unique<View>();
  Image* plate = Ui::Img(safeRoot.Get(), "Toast", Ui::Fill(), Color::White(), true);
  Node* node = plate->GetNode();
  view->rect = node;
  view->background = plate;
  view->group = node->AddComponent<CanvasGroup>();
  view->group->blocksRaycasts = false;
  view->group->interactable = false;
  Label* label = Ui::Text(node, "", ToastConfig::FontSize, ToastConfig::TextColor, Label::Align::Center);
  label->GetNode()->Stretch(ToastConfig::Padding.x, ToastConfig::Padding.y, ToastConfig::Padding.x,
                            ToastConfig::Padding.y);
  label->fontStyle = FontStyle::Bold;
  label->characterSpacing = ToastConfig::CharacterSpacing;
  label->lineSpacing = ToastConfig::LineSpacing;
  label->wordWrap = true;
  label->overflow = Label::Overflow::Ellipsis;
  label->richText = false;
  view->label = label;
  views.push_back(std::move(view));
  return views.back().get();
}

// A pooled view still carries its last toast's look, so alpha, colours, text and size are all set
// again. The entry must be in visible before Restack(true), which places the last element directly
// at its target instead of letting it glide in.
void ToastHost::Activate(const EntryPtr& e) {
  View* v = TakeView();
  e->view = v;
  Node* node = v->rect.Get();
  node->SetActive(true);
  node->SetAsLastSibling();
  e->phaseTime = 0;
  if (e->options.immediate) {
    e->phase = Entry::Holding;
    SetAlpha(*e, 1);
  } else {
    e->phase = Entry::FadingIn;
    SetAlpha(*e, 0);
  }
  v->label->fontSize = e->options.fontSize.value_or(ToastConfig::FontSize);
  v->label->color = e->options.textColor.value_or(ToastConfig::TextColor);
  v->background->color = e->options.backgroundColor.value_or(ToastConfig::Background);
  v->label->text = e->text;
  LayOut(*e);
  visible.push_back(e);
  Restack(true);
}

// Sizes the plate around its text. With a safe area 1170 wide and default options, text may be
// 1170 × 0.8 − 2 × 52 = 832 wide: a 500-wide line gives a 604-wide plate, and a longer one wraps
// at 832.
void ToastHost::LayOut(Entry& e) {
  View& v = *e.view;
  Node* node = v.rect.Get();
  Label* label = v.label;
  const ToastOptions& o = e.options;
  const float fontSize = o.fontSize.value_or(ToastConfig::FontSize);
  // Zero or negative maxLines still shows one line.
  const int lines = std::max(1, o.maxLines.value_or(ToastConfig::MaxLines));
  label->fontSize = fontSize;
  label->maxVisibleLines = lines;

  const Vector2 safe = safeRoot->Size();
  const float ratio = std::min(o.maxWidthRatio.value_or(ToastConfig::MaxWidthRatio), ToastConfig::MaxWidthRatio);
  const float maxText = std::max(1.f, safe.x * ratio - 2 * ToastConfig::Padding.x);

  // One line when it fits, else wrapped at the widest the toast may be.
  label->wordWrap = false;
  const Vector2 oneLine = label->PreferredSize(Unbounded, Unbounded);
  label->wordWrap = true;
  Vector2 text = oneLine;
  if (oneLine.x > maxText) text = {maxText, label->PreferredSize(maxText, Unbounded).y};

  // Three lines at size 50 allow 50 × 1.25 × 3 = 187.5 of text height; the second limit keeps the
  // plate with its padding within 90% of the safe area's height.
  const float cap = std::max(0.f, std::min(fontSize * ToastConfig::LineHeight * static_cast<float>(lines),
                                           0.9f * safe.y - 2 * ToastConfig::Padding.y));
  text.y = std::min(text.y, cap);

  Vector2 anchor{0.5f, 0.5f};
  if (o.anchor == ToastAnchor::Top) anchor = {0.5f, 1};
  if (o.anchor == ToastAnchor::Bottom) anchor = {0.5f, 0};
  // Anchor and pivot are kept equal: a Top plate grows downwards from its position and a Bottom
  // plate upwards. The edge calculation in SeparateColumns relies on this.
  node->anchorMin = node->anchorMax = node->pivot = anchor;
  node->sizeDelta = text + ToastConfig::Padding * 2;
}

// ---- Stacking ----

void ToastHost::Restack(bool snapNewest) {
  for (ToastAnchor anchor : {ToastAnchor::Top, ToastAnchor::Center, ToastAnchor::Bottom}) {
    float sum = 0;
    // Walks from newest to oldest, so the newest sits at its own offset and older ones are pushed
    // on. At Top, a newest toast 100 tall at −180 puts the next at −180 − 118 = −298.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
      Entry& e = **it;
      if (e.options.anchor != anchor || !e.view) continue;
      const Vector2 offset = e.options.offset.value_or(ToastConfig::DefaultOffset(anchor));
      e.view->targetY = anchor == ToastAnchor::Top ? offset.y - sum : offset.y + sum;
      sum += e.view->rect->sizeDelta.y + ToastConfig::Spacing;
    }
  }
  SeparateColumns();
  if (snapNewest && !visible.empty()) {
    Entry& newest = *visible.back();
    if (newest.view) {
      const Vector2 offset = newest.options.offset.value_or(ToastConfig::DefaultOffset(newest.options.anchor));
      newest.view->rect->anchoredPosition = {offset.x, newest.view->targetY};
    }
  }
}

// Each anchor's toasts form a column; columns of different anchors keep Spacing between them.
// Top stays where it is, a Center column that reaches into it moves down, and a Bottom column
// that reaches into whatever is above it moves down too (three toasts always fit on a screen).
void ToastHost::SeparateColumns() {
  const float height = safeRoot ? safeRoot->Size().y : 0;
  struct Column {
    float low = 0, high = 0;
    bool any = false;
  };
  // Edges measured up from the safe area's bottom; anchor and pivot share their y.
  auto edges = [height](const Entry& e) {
    const float pivot = e.view->rect->pivot.y, h = e.view->rect->sizeDelta.y;
    // For a Top toast (pivot 1) 120 tall at −180 in a height of 2400, low is 2400 − 180 − 120 =
    // 2100 and high is 2220.
    const float low = pivot * height + e.view->targetY - pivot * h;
    return std::pair<float, float>{low, low + h};
  };
  auto column = [&](ToastAnchor anchor) {
    Column c;
    for (const auto& e : visible) {
      if (e->options.anchor != anchor || !e->view) continue;
      const auto [low, high] = edges(*e);
      c.low = c.any ? std::min(c.low, low) : low;
      c.high = c.any ? std::max(c.high, high) : high;
      c.any = true;
    }
    return c;
  };
  auto lower = [&](ToastAnchor anchor, Column& c, const Column& above) {
    if (!c.any || !above.any) return;
    // If the upper column ends at 1962 and this one reaches 2020, it drops by 2020 + 18 − 1962 =
    // 76, which leaves exactly the spacing of 18.
    const float overlap = c.high + ToastConfig::Spacing - above.low;
    if (overlap <= 0) return;
    for (const auto& e : visible)
      if (e->options.anchor == anchor && e->view) e->view->targetY -= overlap;
    c.low -= overlap;
    c.high -= overlap;
  };
  const Column top = column(ToastAnchor::Top);
  Column center = column(ToastAnchor::Center), bottom = column(ToastAnchor::Bottom);
  lower(ToastAnchor::Center, center, top);
  // Center has already been moved here, and its updated edges are what Bottom is tested against.
  // Clearing Center also clears Top, since Center now lies below it.
  lower(ToastAnchor::Bottom, bottom, center.any ? center : top);
}

// ---- Frame ----

void ToastHost::Update() {
  const float dt = Time::unscaledDeltaTime;
  const Rect safeArea = Screen::SafeArea();
  const Vector2 screen{static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  bool changed = false;
  if (!SameRect(safeArea, lastSafeArea) || !(screen == lastScreen)) {
    lastSafeArea = safeArea;
    lastScreen = screen;
    Ui::FitSafeArea(safeRoot.Get());
    // Width and height limits come from the safe area, so toasts on screen are measured again
    // after it changes.
    for (auto& e : visible)
      if (e->view) LayOut(*e);
    changed = true;
  }

  // Goes backwards by index because Recycle erases from visible; the entries still to be visited
  // keep their positions.
  for (size_t i = visible.size(); i-- > 0;) {
    const EntryPtr e = visible[i];
    e->phaseTime += dt;
    switch (e->phase) {
      case Entry::FadingIn:
        SetAlpha(*e, e->phaseTime / ToastConfig::FadeInSeconds);
        if (e->phaseTime >= ToastConfig::FadeInSeconds) {
          e->phase = Entry::Holding;
          e->phaseTime = 0;
        }
        break;
      case Entry::Holding:
        // With the defaults an undisturbed toast lasts about 0.15 + 1.6 + 0.25 = 2 s.
        if (e->phaseTime >= e->options.holdSeconds.value_or(ToastConfig::HoldSeconds)) {
          e->phase = Entry::FadingOut;
          e->phaseTime = 0;
        }
        break;
      default:
        SetAlpha(*e, 1 - e->phaseTime / ToastConfig::FadeOutSeconds);
        if (e->phaseTime >= ToastConfig::FadeOutSeconds) {
          Recycle(e);
          changed = true;
        }
        break;
    }
  }

  // Runs after the fades, so a slot freed in this frame is filled in the same frame.
  while (!queued.empty() && static_cast<int>(visible.size()) < ToastConfig::MaxVisible) {
    const EntryPtr next = queued.front();
    queued.erase(queued.begin());
    Activate(next);
    changed = true;
  }
  if (changed) Restack(false);

  // At 60 frames a second this is 1 − e^(−0.3), about 0.26 of the remaining distance; the
  // exponential keeps the speed the same at other frame rates. Only y glides, x is set directly.
  const float glide = 1 - std::exp(-ToastConfig::GlideRate * dt);
  for (auto& e : visible) {
    if (!e->view) continue;
    Node* node = e->view->rect.Get();
    const Vector2 offset = e->options.offset.value_or(ToastConfig::DefaultOffset(e->options.anchor));
    node->anchoredPosition.x = offset.x;
    node->anchoredPosition.y += (e->view->targetY - node->anchoredPosition.y) * glide;
  }
}

// ---- Ending ----

void ToastHost::Recycle(EntryPtr e) {
  e->finished = true;
  std::erase(visible, e);
  // Idle nodes are deactivated, not destroyed; dropping the entry's pointer keeps it from touching
  // a view that the next toast takes over.
  if (View* v = e->view) {
    if (Node* node = v->rect.Get()) node->SetActive(false);
    pool.push_back(v);
    e->view = nullptr;
  }
}

void ToastHost::Close(const EntryPtr& e) {
  if (!e || e->finished) return;
  if (auto it = std::find(queued.begin(), queued.end(), e); it != queued.end()) {
    queued.erase(it);
    e->finished = true;
    return;
  }
  if (!e->view || e->phase == Entry::FadingOut) return;
  // Fade out from the alpha it has now, so a toast closed while fading in does not flash.
  const float alpha = e->view->group ? e->view->group->alpha : 1;
  e->phase = Entry::FadingOut;
  // Starts the fade part-way: at alpha 0.4 it counts 0.6 × 0.25 = 0.15 s as already elapsed, and
  // Update continues from 1 − 0.15 / 0.25 = 0.4.
  e->phaseTime = (1 - Mathf::Clamp01(alpha)) * ToastConfig::FadeOutSeconds;
}

// Ends everything at once without fades; the loop stops because Recycle removes the entry it is
// given.
void ToastHost::HideAll() {
  for (auto& e : queued) e->finished = true;
  queued.clear();
  while (!visible.empty()) Recycle(visible.back());
}

void ToastHost::ClearByKey(const std::string& key) {
  // Toasts without a key store an empty one, so an empty key would match all of them.
  if (key.empty()) return;
  std::erase_if(queued, [&](const EntryPtr& e) {
    if (e->options.mergeKey != key) return false;
    e->finished = true;
    return true;
  });
  // Iterates over a copy because Recycle erases from visible, which would invalidate the loop's
  // iterators.
  const auto shown = visible;
  for (const auto& e : shown)
    if (e->options.mergeKey == key) Recycle(e);
  Restack(false);
}

// Toasts not marked persistAcrossScenes end without a fade, waiting or shown. Those kept in the
// queue hold their order and take the free slots in the next Update.
void ToastHost::OnSceneChanged() {
  std::erase_if(queued, [](const EntryPtr& e) {
    if (e->options.persistAcrossScenes) return false;
    e->finished = true;
    return true;
  });
  const auto shown = visible;
  for (const auto& e : shown)
    if (!e->options.persistAcrossScenes) Recycle(e);
  Restack(false);
}
