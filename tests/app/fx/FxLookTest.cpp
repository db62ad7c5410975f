// A real frame of the effects in mid-flight through the offscreen renderer (the PNG stays in the
// test's folder for a look): the burst's stars are drawn in gold on the dialog layer.
#include <string>
#include <vector>

#include "look/Theme.h"
#include "tests/app/fx/FxWorld.h"

namespace {

using FxLook = FxWorld;

TEST_F(FxLook, BurstsAndFlightsRender) {
  Node* centre = Spot("Centre", 0, 200);
  Node* wallet = Spot("Wallet", 380, 820);
  Node* chest = Spot("Chest", -300, -600);
  Fx::Confetti(centre, 36, 620);
  Fx::StarBurst(centre, 10, 260);
  Fx::CoinFly(chest, wallet, 12);
  Fx::CandleFly(chest, nullptr, 3);
  Headless::Step(24, 0.01f);
  std::string error;
  ASSERT_TRUE(Headless::Screenshot("fx.png", error)) << error;

  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Headless::Render(rgba, error)) << error;
  int gold = 0;
  for (size_t i = 0; i < rgba.size(); i += 4)
    gold += std::abs(rgba[i] - 245) < 20 && std::abs(rgba[i + 1] - 194) < 25 && std::abs(rgba[i + 2] - 75) < 30;
  EXPECT_GT(gold, 200);
}

}  // namespace
