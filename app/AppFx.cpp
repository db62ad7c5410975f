/*
 * Forwards three visual effects to the effects library when it is compiled in; a null node plays
 * nothing.
 */
#include "app/AppFx.h"

#include "engine/Node.h"
#include "engine/tween/NodeTweens.h"
#ifdef MJ_HAVE_FX
#include "app/fx/Fx.h"
#endif

namespace AppFx {

void PopIn(Node* t, float delay) {
  if (!t) return;
#ifdef MJ_HAVE_FX
  Fx::PopIn(t, delay);
#else
  t->localScale = {0.6f, 0.6f, 0.6f};
  DOScale(t, 1.f, 0.32f).SetEase(Ease::OutBack, 1.6f).SetDelay(delay).SetUnscaled();
#endif
}

void PopOut(Node* t, std::function<void()> done) {
#ifdef MJ_HAVE_FX
  if (t) {
    Fx::PopOut(t, std::move(done));
    return;
  }
#else
  (void)t;
#endif
  // Reached without the library or without a node: the caller's follow-up must still run.
  if (done) done();
}

void StarBurst(Node* at, int count, float radius) {
#ifdef MJ_HAVE_FX
  if (at) Fx::StarBurst(at, count, radius);
#else
  (void)at, (void)count, (void)radius;
#endif
}

}  // namespace AppFx
