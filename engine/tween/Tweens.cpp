#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "engine/Log.h"

// Time model. A tween's position is the time it has played, delay included. Past the delay it
// runs `loops` loops of `duration`; a yoyo's odd loops run backwards. A sequence maps its own
// loop-local time (through its ease, Linear by default) onto a timeline of children, each placed at
// a start time; moving the playhead renders the children it passes, in timeline order when moving
// forward and in reverse order when moving back, so the latest child wins on a shared property.
// A child first reads its start values when the playhead first reaches it.
//
// Lifetime. Killing only marks a tween (its handles go inactive at once, OnKill fires at once);
// the slot is released when no update, kill or complete is running any more, so a callback may
// kill the very tween that called it.

namespace {

constexpr double Before = -1.0;  // loop-local time of a loop that has not started yet

struct Core;

struct Item {
  double time = 0.0;
  Core* child = nullptr;            // a tween or a sequence
  std::function<void()> callback;   // or a callback
};

struct Core {
  TweenId id;
  bool inUse = false;

  bool killed = false;
  bool started = false;
  bool paused = false;
  bool unscaled = false;
  bool relative = false;
  bool running = false;  // inside its own Goto
  const void* target = nullptr;
  bool linked = false;
  std::weak_ptr<const void> link;

  float delay = 0.0f;
  float duration = 0.0f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  EaseCurve ease;
  double position = 0.0;

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  Core* parent = nullptr;

  std::unique_ptr<TweenPlugin> plugin;  // tweens

  std::vector<Item> items;  // sequences
  double lastInsert = 0.0;

  bool IsSequence() const { return id.sequence; }
  Core* Root() {
    Core* c = this;
    while (c->parent) c = c->parent;
    return c;
  }
  // Inside a sequence an infinite loop plays once.
  bool Infinite() const { return loops < 0 && duration > 0.0f && !parent; }
  int LoopCount() const { return loops < 0 || duration <= 0.0f ? 1 : loops; }
  // The time it occupies inside a sequence: delay plus its loops (an infinite loop counts once).
  double Footprint() const { return delay + static_cast<double>(duration) * LoopCount(); }
  double Total() const {
    return Infinite() ? std::numeric_limits<double>::infinity() : Footprint();
  }
};

// Fresh slots take generations no earlier slot has used, so stale handles never come back to life.
uint32_t nextGeneration = 1;

uint32_t NewGeneration() {
  if (nextGeneration == 0) nextGeneration = 1;  // 0 never names a tween
  return nextGeneration++;
}

struct Pool {
  const char* noun;
  std::vector<std::unique_ptr<Core>> slots;
  std::vector<uint32_t> freeSlots;  // a stack; lowest slots on top
  int used = 0;

  void Grow(size_t count, bool sequence) {
    const size_t old = slots.size();
    if (count <= old) return;
    for (size_t i = old; i < count; ++i) {
      auto core = std::make_unique<Core>();
      core->id.slot = static_cast<uint32_t>(i);
      core->id.generation = NewGeneration();
      core->id.sequence = sequence;
      slots.push_back(std::move(core));
    }
    std::vector<uint32_t> added;
    for (size_t i = count; i > old; --i) added.push_back(static_cast<uint32_t>(i - 1));
    freeSlots.insert(freeSlots.begin(), added.begin(), added.end());
  }
};

struct State {
  Pool tweens{"tweens", {}, {}, 0};
  Pool sequences{"sequences", {}, {}, 0};
  std::vector<Core*> roots;
  std::vector<Core*> released;  // killed roots waiting to give back their slots
  int busy = 0;
  bool updating = false;

  State() {
    tweens.Grow(Tweens::DefaultTweenCapacity, false);
    sequences.Grow(Tweens::DefaultSequenceCapacity, true);
  }
};

State& S() {
  static State state;
  return state;
}

Pool& PoolOf(bool sequence) { return sequence ? S().sequences : S().tweens; }

void Flush();

// Keeps slots from being released while callbacks may still be running up the stack.
struct Busy {
  Busy() { ++S().busy; }
  ~Busy() {
    if (--S().busy == 0) Flush();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

Core* Allocate(bool sequence) {
  Pool& pool = PoolOf(sequence);
  if (pool.freeSlots.empty()) {
    const size_t before = pool.slots.size();
    pool.Grow(std::max<size_t>(before * 2, 8), sequence);
    Log::Warning("[Tween] more than " + std::to_string(before) + " " + pool.noun +
                 " at once: capacity raised to " + std::to_string(pool.slots.size()));
  }
  const uint32_t slot = pool.freeSlots.back();
  pool.freeSlots.pop_back();
  Core* c = pool.slots[slot].get();
  c->inUse = true;
  c->ease = EaseCurve{sequence ? Ease::Linear : Ease::OutQuad, Easing::DefaultOvershoot, 0.0f};
  ++pool.used;
  return c;
}

void Release(Core* c) {
  for (Item& item : c->items)
    if (item.child) Release(item.child);
  Pool& pool = PoolOf(c->IsSequence());
  TweenId id = c->id;
  *c = Core();
  id.generation = NewGeneration();
  c->id = id;
  pool.freeSlots.push_back(id.slot);
  --pool.used;
}

void Flush() {
  State& s = S();
  // Roots adopted into sequences leave the root list here too.
  std::erase_if(s.roots, [](Core* c) { return c->killed || c->parent != nullptr; });
  std::vector<Core*> released;
  released.swap(s.released);
  for (Core* c : released) Release(c);
}

Core* Resolve(TweenId id) {
  if (id.generation == 0) return nullptr;
  Pool& pool = PoolOf(id.sequence);
  if (id.slot >= pool.slots.size()) return nullptr;
  Core* c = pool.slots[id.slot].get();
  if (!c->inUse || c->id.generation != id.generation) return nullptr;
  return c;
}

Core* ResolveActive(TweenId id) {
  Core* c = Resolve(id);
  return c && !c->Root()->killed ? c : nullptr;
}

void Fire(const std::function<void()>& callback) {
  if (callback) callback();
}

void MarkKilled(Core* c) {
  c->killed = true;
  Fire(c->onKill);
  for (Item& item : c->items)
    if (item.child && !item.child->killed) MarkKilled(item.child);
}

// Kills a root: OnKill now, the slot later.
void KillRoot(Core* root) {
  if (root->killed) return;
  MarkKilled(root);
  S().released.push_back(root);
}

bool Alive(Core* c) { return !c->Root()->killed; }

bool LinksAlive(const Core* c) {
  if (c->linked && c->link.expired()) return false;
  for (const Item& item : c->items)
    if (item.child && !LinksAlive(item.child)) return false;
  return true;
}

template <class Match>
bool TargetsAny(const Core* c, const Match& match) {
  if (c->target && match(c->target)) return true;
  for (const Item& item : c->items)
    if (item.child && TargetsAny(item.child, match)) return true;
  return false;
}

bool Targets(const Core* c, const void* target) {
  return TargetsAny(c, [target](const void* t) { return t == target; });
}

struct LoopState {
  int loop = 0;
  double local = Before;  // time within the loop, in the loop's playing direction
};

LoopState StateAt(const Core* c, double p) {
  LoopState st;
  if (p < c->delay) return st;
  const double d = c->duration;
  const double t = p - c->delay;
  if (d <= 0.0) {
    st.local = 0.0;
    return st;
  }
  if (!c->Infinite() && p >= c->Total()) {
    st.loop = c->LoopCount() - 1;
    st.local = d;
    return st;
  }
  const double loop = std::floor(t / d);
  st.loop = loop > 2e9 ? 2000000000 : static_cast<int>(loop);
  st.local = t - loop * d;
  return st;
}

bool Backward(const Core* c, int loop) { return c->loopType == LoopType::Yoyo && (loop & 1); }

// The timeline time shown at loop-local time `local` of `loop`, through the ease.
double TimelineTime(const Core* c, int loop, double local) {
  if (local == Before) return Before;
  const double d = c->duration;
  if (d <= 0.0) return 0.0;
  double t = Backward(c, loop) ? d - local : local;
  if (c->IsSequence() && c->ease.ease != Ease::Linear)
    t = std::clamp(static_cast<double>(c->ease(static_cast<float>(t / d))) * d, 0.0, d);
  return t;
}

bool Goto(Core* c, double p, bool fire);

// Sequences: moves the playhead from `from` to `to` (timeline seconds; `from` may be Before).
bool RenderChildren(Core* seq, double from, double to, bool fire) {
  auto& items = seq->items;
  if (to >= from) {
    for (size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (!item.child) {
        if (fire && item.time > from && item.time <= to) {
          Fire(item.callback);
          if (!Alive(seq)) return false;
        }
        continue;
      }
      if (to < item.time) continue;
      const double local = std::min(to - item.time, item.child->Footprint());
      if (item.child->started && item.child->position == local) continue;
      if (!Goto(item.child, local, fire)) return false;
    }
  } else {
    for (size_t i = items.size(); i-- > 0;) {
      Item& item = items[i];
      if (!item.child) {
        if (fire && item.time >= to && item.time < from) {
          Fire(item.callback);
          if (!Alive(seq)) return false;
        }
        continue;
      }
      if (!item.child->started) continue;
      // Before its start it goes back to Before, so that reaching it again replays it.
      const double local = to < item.time ? Before : std::min(to - item.time, item.child->Footprint());
      if (item.child->position == local) continue;
      if (!Goto(item.child, local, fire)) return false;
    }
  }
  return true;
}

// Shows loop `loop` of `c` moving from loop-local time `from` to `to`.
bool RenderSpan(Core* c, int loop, double from, double to, bool fire) {
  if (c->IsSequence())
    return RenderChildren(c, TimelineTime(c, loop, from), TimelineTime(c, loop, to), fire);
  if (c->linked && c->link.expired()) {
    KillRoot(c->Root());
    return false;
  }
  const double d = c->duration;
  const double shown = TimelineTime(c, loop, to);
  // Before the start shows the start, also for an instant (zero-length) tween.
  const float t = to == Before ? 0.0f : d <= 0.0 ? 1.0f : static_cast<float>(std::max(shown, 0.0) / d);
  c->plugin->Apply(t, c->ease);
  return Alive(c);
}

// Puts every child the playhead has passed back at its start, without callbacks.
bool Rewind(Core* c, int loop, double local) {
  if (!c->IsSequence()) return true;
  return RenderChildren(c, TimelineTime(c, loop, local), 0.0, false);
}

void Startup(Core* c) {
  c->started = true;
  if (c->IsSequence()) {
    std::stable_sort(c->items.begin(), c->items.end(),
                     [](const Item& a, const Item& b) { return a.time < b.time; });
  } else if (c->plugin) {
    c->plugin->Start(c->relative);
  }
}

int LoopsDone(const Core* c, double p) {
  if (p < c->delay) return 0;
  if (c->duration <= 0.0f) return 1;
  if (!c->Infinite() && p >= c->Total()) return c->LoopCount();
  return static_cast<int>(std::min(std::floor((p - c->delay) / c->duration), 2e9));
}

// Moves `c` to position `p` (seconds, delay included), rendering what lies between.
// Returns false once the root has died (a callback killed it or a link expired).
bool Goto(Core* c, double p, bool fire) {
  if (c->running) return Alive(c);
  struct Running {
    Core* c;
    explicit Running(Core* c) : c(c) { c->running = true; }
    ~Running() { c->running = false; }
  } running(c);

  const double prev = c->position;
  const bool fresh = !c->started || prev < c->delay;  // entering its span from before it
  c->position = p;
  if (p < c->delay) {
    // Only a nested tween moves back before its delay: show its start.
    if (c->started && prev > p) return RenderSpan(c, 0, StateAt(c, prev).local, Before, fire) && Alive(c);
    return Alive(c);
  }
  if (!c->started) {
    if (c->linked && c->link.expired()) {  // its start values would be read from a freed object
      KillRoot(c->Root());
      return false;
    }
    Startup(c);
    if (fire) {
      Fire(c->onStart);
      if (!Alive(c)) return false;
    }
  }
  const LoopState from = fresh ? LoopState{} : StateAt(c, prev);
  const LoopState to = StateAt(c, p);
  const double d = c->duration;
  if (to.loop == from.loop) {
    if (!RenderSpan(c, to.loop, from.local, to.local, fire)) return false;
  } else if (to.loop > from.loop) {
    if (!RenderSpan(c, from.loop, from.local, d, fire)) return false;
    int loop = from.loop + 1;
    // A long frame over many short loops: skip whole loops, keeping the yoyo's direction.
    if (to.loop - loop > 2) loop = to.loop - 2;
    for (; loop <= to.loop; ++loop) {
      double start = 0.0;
      if (c->loopType == LoopType::Restart) {
        if (!Rewind(c, loop - 1, d)) return false;
        start = Before;
      }
      if (!RenderSpan(c, loop, start, loop == to.loop ? to.local : d, fire)) return false;
    }
  } else {
    // Moving back over loop boundaries (a nested tween rewound by its sequence).
    if (!RenderSpan(c, to.loop, from.local == Before ? 0.0 : d, to.local, fire)) return false;
  }
  if (!fire) return true;
  if (LoopsDone(c, p) > LoopsDone(c, prev)) {
    Fire(c->onStepComplete);
    if (!Alive(c)) return false;
  }
  Fire(c->onUpdate);
  if (!Alive(c)) return false;
  const double total = c->Total();
  if (p >= total && (prev < total || fresh)) {
    Fire(c->onComplete);
    if (!Alive(c)) return false;
  }
  return true;
}

// The end Complete jumps to: the last loop's end, or for an infinite loop the end of the current
// loop (a yoyo finishes the pass that brings it back to its start).
double CompletionPoint(const Core* c) {
  if (!c->Infinite()) return c->Total();
  const LoopState st = StateAt(c, c->position);
  int loop = st.loop;
  if (c->loopType == LoopType::Yoyo && !(loop & 1)) ++loop;
  return c->delay + static_cast<double>(c->duration) * (static_cast<double>(loop) + 1.0);
}

void CompleteRoot(Core* c) {
  if (c->killed) return;
  if (c->running) {  // asked from inside its own callbacks: it cannot jump now, so it just ends
    KillRoot(c);
    return;
  }
  if (c->Infinite()) {
    // End after the current loop: as if it had been given exactly that many loops.
    const double end = CompletionPoint(c);
    c->loops = static_cast<int>(std::llround((end - c->delay) / c->duration));
  }
  if (!Goto(c, c->Total(), true)) return;
  KillRoot(c);
}

Core* NewRoot(bool sequence) {
  Core* c = Allocate(sequence);
  S().roots.push_back(c);
  return c;
}

float Length(TweenVector v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TweenVector ClampLength(TweenVector v, float max) {
  const float len = Length(v);
  return len > max && len > 0.0f ? v * (max / len) : v;
}

TweenVector Snap(TweenVector v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// Keyframed offsets from the start value, each segment eased on its own (punch and shake).
class KeyframePlugin final : public TweenPlugin {
 public:
  KeyframePlugin(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                 std::vector<TweenVector> offsets, std::vector<float> durations, bool snapping)
      : getter(std::move(getter)), setter(std::move(setter)), offsets(std::move(offsets)),
        durations(std::move(durations)), snapping(snapping) {
    float sum = 0.0f;
    for (float d : this->durations) sum += d;
    total = sum;
  }
  void Start(bool) override { origin = getter(); }
  void Apply(float t, const EaseCurve& ease) override {
    float at = std::clamp(t, 0.0f, 1.0f) * total;
    TweenVector previous{};
    TweenVector value = offsets.empty() ? TweenVector{} : offsets.back();
    for (size_t i = 0; i < offsets.size(); ++i) {
      const float d = durations[i];
      if (at <= d || i + 1 == offsets.size()) {
        const float f = d > 0.0f ? std::clamp(at / d, 0.0f, 1.0f) : 1.0f;
        value = previous + (offsets[i] - previous) * ease(f);
        break;
      }
      at -= d;
      previous = offsets[i];
    }
    value = origin + value;
    setter(snapping ? Snap(value) : value);
  }

 private:
  std::function<TweenVector()> getter;
  std::function<void(TweenVector)> setter;
  std::vector<TweenVector> offsets;
  std::vector<float> durations;
  bool snapping;
  float total = 0.0f;
  TweenVector origin;
};

// Segment lengths that add up to `duration`, growing (fade) or equal.
std::vector<float> KeyframeDurations(int count, float duration, bool growing) {
  std::vector<float> d(count);
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    d[i] = growing ? duration * static_cast<float>(i + 1) / static_cast<float>(count)
                   : duration / static_cast<float>(count);
    sum += d[i];
  }
  for (float& x : d) x = sum > 0.0f ? x * duration / sum : 0.0f;
  return d;
}

int KeyframeCount(int vibrato, float duration) {
  return std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
}

TweenVector CatmullRom(TweenVector p0, TweenVector p1, TweenVector p2, TweenVector p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

// Follows a polyline sampled from the curve, at constant speed along its length.
class PathPlugin final : public TweenPlugin {
 public:
  PathPlugin(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
             std::vector<TweenVector> waypoints, PathType type, int resolution)
      : getter(std::move(getter)), setter(std::move(setter)), waypoints(std::move(waypoints)),
        type(type), resolution(std::max(1, resolution)) {}

  void Start(bool relative) override {
    const TweenVector start = getter();
    std::vector<TweenVector> points{start};
    for (TweenVector w : waypoints) points.push_back(relative ? start + w : w);
    samples.clear();
    samples.push_back(points[0]);
    const size_t n = points.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      if (type == PathType::Linear) {
        samples.push_back(points[i + 1]);
        continue;
      }
      // Open ends: the missing neighbours mirror the first and last segment.
      const TweenVector p0 = i == 0 ? points[0] * 2.0f - points[1] : points[i - 1];
      const TweenVector p3 = i + 2 < n ? points[i + 2] : points[n - 1] * 2.0f - points[n - 2];
      for (int k = 1; k <= resolution; ++k)
        samples.push_back(CatmullRom(p0, points[i], points[i + 1], p3,
                                     static_cast<float>(k) / static_cast<float>(resolution)));
    }
    lengths.assign(1, 0.0f);
    for (size_t i = 1; i < samples.size(); ++i)
      lengths.push_back(lengths.back() + Length(samples[i] - samples[i - 1]));
  }

  void Apply(float t, const EaseCurve& ease) override {
    if (samples.size() < 2) {
      if (!samples.empty()) setter(samples[0]);
      return;
    }
    const float total = lengths.back();
    const float e = std::clamp(ease(t), 0.0f, 1.0f);
    if (total <= 0.0f) {
      setter(samples.back());
      return;
    }
    const float at = e * total;
    const auto it = std::upper_bound(lengths.begin(), lengths.end(), at);
    const size_t i = std::clamp<size_t>(static_cast<size_t>(it - lengths.begin()), 1, samples.size() - 1);
    const float span = lengths[i] - lengths[i - 1];
    const float f = span > 0.0f ? std::clamp((at - lengths[i - 1]) / span, 0.0f, 1.0f) : 1.0f;
    setter(samples[i - 1] + (samples[i] - samples[i - 1]) * f);
  }

 private:
  std::function<TweenVector()> getter;
  std::function<void(TweenVector)> setter;
  std::vector<TweenVector> waypoints;
  PathType type;
  int resolution;
  std::vector<TweenVector> samples;
  std::vector<float> lengths;
};

// A tween that animates nothing (delayed calls, plain intervals).
class EmptyPlugin final : public TweenPlugin {
 public:
  void Start(bool) override {}
  void Apply(float, const EaseCurve&) override {}
};

float Rand01() {
  // Shake randomness only; it need not be reproducible.
  static uint32_t state = 0x9E3779B9u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state >> 8) / 16777216.0f;
}

TweenVector RotateXY(TweenVector v, float degrees) {
  const float r = degrees * 3.14159265f / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// Adding to a sequence: checks both ends and returns the child, or null (with a warning).
Core* Adoptable(Core* seq, TweenId childId, const char* what) {
  Core* child = ResolveActive(childId);
  const char* problem = nullptr;
  if (!seq) problem = "the sequence is not active";
  else if (seq->started) problem = "the sequence has already started";
  else if (!child) problem = "the tween is not active";
  else if (child == seq || seq->Root() == child) problem = "a sequence cannot hold itself";
  else if (child->parent) problem = "the tween is already in a sequence";
  else if (child->started) problem = "the tween has already started";
  if (problem) {
    Log::Warning(std::string("[Tween] ") + what + " ignored: " + problem);
    return nullptr;
  }
  return child;
}

void Place(Core* seq, Core* child, double time) {
  child->parent = seq;
  child->position = 0.0;
  seq->items.push_back(Item{time, child, {}});
  seq->lastInsert = time;
  seq->duration = static_cast<float>(std::max<double>(seq->duration, time + child->Footprint()));
}

Core* OpenSequence(TweenId id, const char* what) {
  Core* seq = ResolveActive(id);
  if (!seq || seq->started) {
    Log::Warning(std::string("[Tween] ") + what + " ignored: the sequence is not open");
    return nullptr;
  }
  return seq;
}

void Shift(Core* seq, double by) {
  for (Item& item : seq->items) item.time += by;
  seq->lastInsert += by;
  seq->duration = static_cast<float>(seq->duration + by);
}

}  // namespace

// ---- TweenVector ----

float TweenVector::Length() const { return ::Length(*this); }

// ---- Handles ----

bool TweenBase::IsActive() const { return ResolveActive(id) != nullptr; }

bool TweenBase::IsPlaying() const {
  Core* c = ResolveActive(id);
  return c && c->started && !c->Root()->paused;
}

void TweenBase::Kill(bool complete) {
  Core* c = ResolveActive(id);
  if (!c || c->parent) return;
  Busy busy;
  if (complete) CompleteRoot(c);
  else KillRoot(c);
}

void TweenBase::Complete() { Kill(true); }

void TweenBase::Pause() {
  if (Core* c = ResolveActive(id); c && !c->parent) c->paused = true;
}

void TweenBase::Play() {
  if (Core* c = ResolveActive(id); c && !c->parent) c->paused = false;
}

float TweenBase::Duration(bool includeLoops) const {
  Core* c = ResolveActive(id);
  if (!c) return 0.0f;
  if (!includeLoops) return c->duration;
  if (c->Infinite()) return -1.0f;
  return c->duration * static_cast<float>(c->LoopCount());
}

float TweenBase::Elapsed() const {
  Core* c = ResolveActive(id);
  return c ? static_cast<float>(c->position) : 0.0f;
}

void TweenBase::SetEaseImpl(Ease ease, float overshoot, float period) {
  if (Core* c = ResolveActive(id)) c->ease = EaseCurve{ease, overshoot, period};
}

void TweenBase::SetDelayImpl(float seconds) {
  if (Core* c = ResolveActive(id); c && !c->started) c->delay = std::max(0.0f, seconds);
}

void TweenBase::SetLoopsImpl(int loops, LoopType type) {
  Core* c = ResolveActive(id);
  if (!c) return;
  c->loops = loops < 0 ? -1 : std::max(1, loops);
  c->loopType = type;
}

void TweenBase::SetUnscaledImpl(bool unscaled) {
  if (Core* c = ResolveActive(id)) c->unscaled = unscaled;
}

void TweenBase::SetTargetImpl(const void* target) {
  if (Core* c = ResolveActive(id)) c->target = target;
}

void TweenBase::SetLinkImpl(std::weak_ptr<const void> lifetime) {
  if (Core* c = ResolveActive(id)) {
    c->linked = true;
    c->link = std::move(lifetime);
  }
}

void TweenBase::SetRelativeImpl(bool relative) {
  if (Core* c = ResolveActive(id); c && !c->started) c->relative = relative;
}

void TweenBase::SetCallbackImpl(Callback which, std::function<void()> callback) {
  Core* c = ResolveActive(id);
  if (!c) return;
  switch (which) {
    case Callback::Start: c->onStart = std::move(callback); break;
    case Callback::Update: c->onUpdate = std::move(callback); break;
    case Callback::StepComplete: c->onStepComplete = std::move(callback); break;
    case Callback::Complete: c->onComplete = std::move(callback); break;
    case Callback::Kill: c->onKill = std::move(callback); break;
  }
}

// ---- Sequences ----

Sequence& Sequence::Append(const TweenBase& tween) {
  Core* seq = ResolveActive(id);
  if (Core* child = Adoptable(seq, tween.Id(), "Append")) Place(seq, child, seq->duration);
  return *this;
}

Sequence& Sequence::Join(const TweenBase& tween) {
  Core* seq = ResolveActive(id);
  if (Core* child = Adoptable(seq, tween.Id(), "Join")) Place(seq, child, seq->lastInsert);
  return *this;
}

Sequence& Sequence::Insert(float time, const TweenBase& tween) {
  Core* seq = ResolveActive(id);
  if (Core* child = Adoptable(seq, tween.Id(), "Insert")) Place(seq, child, std::max(0.0f, time));
  return *this;
}

Sequence& Sequence::Prepend(const TweenBase& tween) {
  Core* seq = ResolveActive(id);
  if (Core* child = Adoptable(seq, tween.Id(), "Prepend")) {
    Shift(seq, child->Footprint());
    Place(seq, child, 0.0);
  }
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (Core* seq = OpenSequence(id, "AppendInterval")) seq->duration += std::max(0.0f, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (Core* seq = OpenSequence(id, "PrependInterval")) Shift(seq, std::max(0.0f, seconds));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (Core* seq = OpenSequence(id, "AppendCallback"))
    seq->items.push_back(Item{seq->duration, nullptr, std::move(callback)});
  return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
  if (Core* seq = OpenSequence(id, "InsertCallback")) {
    time = std::max(0.0f, time);
    seq->items.push_back(Item{time, nullptr, std::move(callback)});
    seq->duration = std::max(seq->duration, time);
  }
  return *this;
}

// ---- Manager ----

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
  State& s = S();
  if (s.updating) return;  // a callback calling Update again
  Busy busy;
  s.updating = true;
  const size_t count = s.roots.size();  // tweens made during this update wait for the next
  for (size_t i = 0; i < count; ++i) {
    Core* c = s.roots[i];
    if (c->killed || c->parent || c->paused) continue;
    if (!LinksAlive(c)) {
      KillRoot(c);
      continue;
    }
    const double dt = std::max(0.0f, c->unscaled ? unscaledDeltaTime : deltaTime);
    const double p = c->position + dt;
    if (!Goto(c, p, true)) continue;
    if (p >= c->Total()) KillRoot(c);
  }
  s.updating = false;
}

Tween Tweens::Create(std::unique_ptr<TweenPlugin> plugin, float duration) {
  Core* c = NewRoot(false);
  c->plugin = plugin ? std::move(plugin) : std::make_unique<EmptyPlugin>();
  c->duration = std::max(0.0f, duration);
  return Tween(c->id);
}

Tween Tweens::Float(float from, float to, float duration, std::function<void(float)> onValue) {
  auto value = std::make_shared<float>(from);
  return To<float>([value] { return *value; },
                   [value, onValue = std::move(onValue)](float v) {
                     *value = v;
                     if (onValue) onValue(v);
                   },
                   to, duration);
}

Tween Tweens::DelayedCall(float delay, std::function<void()> callback, bool unscaled) {
  Core* c = NewRoot(true);
  c->duration = std::max(0.0f, delay);
  c->unscaled = unscaled;
  c->onComplete = std::move(callback);
  return Tween(c->id);
}

Sequence Tweens::NewSequence() { return Sequence(NewRoot(true)->id); }

Tween Tweens::Punch(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                    TweenVector punch, float duration, int vibrato, float elasticity, bool snapping) {
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  const int count = KeyframeCount(vibrato, duration);
  float strength = Length(punch);
  const float decay = strength / static_cast<float>(count);
  std::vector<TweenVector> offsets(count);
  for (int i = 0; i + 1 < count; ++i) {
    if (i == 0) offsets[i] = punch;
    else if (i % 2 == 1) offsets[i] = ClampLength(punch, strength * elasticity) * -1.0f;
    else offsets[i] = ClampLength(punch, strength);
    strength -= decay;
  }
  auto plugin = std::make_unique<KeyframePlugin>(std::move(getter), std::move(setter), std::move(offsets),
                                                 KeyframeDurations(count, duration, true), snapping);
  return Create(std::move(plugin), duration);
}

Tween Tweens::Shake(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                    float duration, TweenVector strength, int vibrato, float randomness, bool snapping,
                    bool fadeOut) {
  const int count = KeyframeCount(vibrato, duration);
  std::vector<TweenVector> offsets(count);
  float sign = Rand01() < 0.5f && randomness > 0.0f ? -1.0f : 1.0f;
  for (int i = 0; i + 1 < count; ++i) {
    const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
    TweenVector swing = strength * (sign * fade);
    if (randomness > 0.0f) {
      const TweenVector turned = RotateXY(swing, (Rand01() * 2.0f - 1.0f) * randomness);
      // Stay within the strength on each axis.
      swing = {std::clamp(turned.x, -std::abs(strength.x), std::abs(strength.x)),
               std::clamp(turned.y, -std::abs(strength.y), std::abs(strength.y)), turned.z};
    }
    offsets[i] = swing;
    sign = -sign;
  }
  auto plugin = std::make_unique<KeyframePlugin>(std::move(getter), std::move(setter), std::move(offsets),
                                                 KeyframeDurations(count, duration, fadeOut), snapping);
  return Create(std::move(plugin), duration);
}

Tween Tweens::Path(std::function<TweenVector()> getter, std::function<void(TweenVector)> setter,
                   std::vector<TweenVector> waypoints, float duration, PathType type, int resolution) {
  return Create(std::make_unique<PathPlugin>(std::move(getter), std::move(setter), std::move(waypoints), type,
                                             resolution),
                duration);
}

namespace {
// Kills (or completes) every root that `match` finds; callbacks may add roots, and only those
// present now are considered.
template <class Match>
int KillMatching(const Match& match, bool complete) {
  Busy busy;
  int found = 0;
  const std::vector<Core*> roots = S().roots;
  for (Core* c : roots) {
    if (c->killed || c->parent || !match(c)) continue;
    ++found;
    if (complete) CompleteRoot(c);
    else KillRoot(c);
  }
  return found;
}
}  // namespace

int Tweens::Kill(const void* target, bool complete) {
  if (!target) return 0;
  return KillMatching([target](const Core* c) { return Targets(c, target); }, complete);
}

int Tweens::Kill(const std::vector<const void*>& targets, bool complete) {
  const std::unordered_set<const void*> set(targets.begin(), targets.end());
  return KillMatching(
      [&set](const Core* c) { return TargetsAny(c, [&set](const void* t) { return set.count(t) > 0; }); }, complete);
}

int Tweens::Complete(const void* target) { return Kill(target, true); }

int Tweens::KillAll(bool complete) {
  return KillMatching([](const Core*) { return true; }, complete);
}

bool Tweens::IsTweening(const void* target) {
  if (!target) return false;
  for (Core* c : S().roots)
    if (!c->killed && !c->parent && Targets(c, target)) return true;
  return false;
}

void Tweens::SetCapacity(int tweens, int sequences) {
  S().tweens.Grow(static_cast<size_t>(std::max(0, tweens)), false);
  S().sequences.Grow(static_cast<size_t>(std::max(0, sequences)), true);
}

int Tweens::TweenCapacity() { return static_cast<int>(S().tweens.slots.size()); }
int Tweens::SequenceCapacity() { return static_cast<int>(S().sequences.slots.size()); }

namespace {
int CountActive(const Pool& pool) {
  int n = 0;
  for (const auto& c : pool.slots)
    if (c->inUse && !c->Root()->killed) ++n;
  return n;
}
}  // namespace

int Tweens::ActiveTweens() { return CountActive(S().tweens); }
int Tweens::ActiveSequences() { return CountActive(S().sequences); }

void Tweens::Reset() {
  State& s = S();
  if (s.busy > 0) {
    Log::Error("[Tween] Reset ignored inside a tween callback");
    return;
  }
  for (Pool* pool : {&s.tweens, &s.sequences}) {
    pool->slots.clear();
    pool->freeSlots.clear();
    pool->used = 0;
  }
  s.roots.clear();
  s.released.clear();
  s.tweens.Grow(DefaultTweenCapacity, false);
  s.sequences.Grow(DefaultSequenceCapacity, true);
}
