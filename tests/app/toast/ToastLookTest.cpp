// Real frames of the toast overlay through the offscreen renderer: the plates are drawn in the
// night colour over whatever is below, with the text on them. The PNG stays in the test's
// folder for a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toast/Toast.h"
#include "app/toast/ToastHost.h"
#include "engine/Node.h"
#include "engine/headless/Headless.h"
#include "look/Theme.h"

namespace {

TEST(ToastLook, PlatesRenderAboveTheScreen) {
  Headless::Start(540, 960);
  Toast::Reset();
  Toast::Show("coin +1,500");
  Toast::Show("Payment successful");
  ToastOptions bottom;
  bottom.anchor = ToastAnchor::Bottom;
  Toast::Show("A long message that has to wrap onto more lines than three, so that the toast cuts it with an "
              "ellipsis at the end of its third line and never grows taller than that",
              bottom);
  Headless::Step(30);  // fully faded in
  std::string error;
  ASSERT_TRUE(Headless::Screenshot("toasts.png", error)) << error;

  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  // The newest centre toast: its plate's middle row, left of the text, is the night colour.
  Node* plate = ToastHost::Instance()->Visible()[0]->view->rect.Get();
  Vector2 corners[4];
  plate->GetWorldCorners(corners);
  const int x = static_cast<int>(corners[0].x + 12), y = static_cast<int>((corners[0].y + corners[1].y) / 2);
  const uint8_t* px = &rgba[(static_cast<size_t>(960 - 1 - y) * 540 + x) * 4];
  const Color night = Theme::Night;
  EXPECT_NEAR(px[0], night.r * 255 * 0.94f, 12);
  EXPECT_NEAR(px[1], night.g * 255 * 0.94f, 12);
  EXPECT_NEAR(px[2], night.b * 255 * 0.94f, 12);
  Toast::Reset();
}

}  // namespace
