/*
 * Runs the start-up from App::Launch to the home screen through two failures, one that waits for a
 * tap on Retry and one that heals by itself. Each test plants its failure before the launch,
 * through an environment variable or the WebGet factory, then pumps frames until SdkBootstrap or
 * the status label reports it. Both settings reach the whole process, so they are lifted in
 * mid-test to let the start-up recover and again in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/BootScreen.h"
#include "app/HomeScreen.h"
#include "engine/Engine.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "online/SdkBootstrap.h"
#include "online/WebGet.h"
#include "tests/app/support/AppWorld.h"

namespace AppTest {

namespace {

constexpr const char* SwitchesVariable = "KESSDK_DIRECT_SWITCHES";

// A packaged configuration that cannot be read.
class MissingConfig final : public WebGet {
 public:
  // Done at the first poll, so the failure needs no waiting.
  bool IsDone() override { return true; }
  bool Succeeded() override { return false; }
  std::string Text() override { return ""; }
  std::string Error() override { return "file not found"; }
};

}  // namespace

class BootTest : public AppWorld {
 protected:
  // Also runs when an assertion ends a test early, so neither the factory nor the variable reaches
  // the next test.
  void TearDown() override {
    AppWorld::TearDown();
    WebGet::SetFactory({});
    unsetenv(SwitchesVariable);
  }

  // Null without an App, and once another screen has taken over.
  BootScreen* Boot() const { return App::I ? App::I->CurrentAs<BootScreen>() : nullptr; }
  std::string Status() const {
    Node* n = Engine::Find("[App]/Canvas/Screens/Boot/Safe/Status");
    return n ? n->GetComponent<Label>()->text : "<none>";
  }
  bool RetryShown() const {
    Node* n = Engine::Find("[App]/Canvas/Screens/Boot/Safe/Retry");
    return n && n->ActiveInHierarchy();
  }
};

TEST_F(BootTest, StatusAndRetryFollowTheStartUpThroughFailureAndRecovery) {
  // The bridge refuses to initialise: the start-up stays failed until Retry.
  setenv(SwitchesVariable, R"({"initialize":{"throw":true}})", 1);
  App::Launch();
  Frame();
  ASSERT_NE(Boot(), nullptr);
  ASSERT_TRUE(PumpUntil([] { return SdkBootstrap::Failed; }));
  Frame();
  EXPECT_EQ(Status(), SdkBootstrap::StatusStartError);
  EXPECT_TRUE(RetryShown());

  unsetenv(SwitchesVariable);
  ASSERT_TRUE(Click("Screens/Boot/Safe/Retry"));
  EXPECT_FALSE(SdkBootstrap::Failed);
  // The retry may already have left the boot screen, so its label and button are checked only
  // while it is still current.
  if (Boot()) {
    EXPECT_FALSE(RetryShown());
    EXPECT_NE(Status(), SdkBootstrap::StatusStartError);
  }
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<HomeScreen>() != nullptr; }));
}

TEST_F(BootTest, AnUnreadableConfigurationRetriesByItselfWithoutOfferingRetry) {
  // Each call makes a new failing request, so repeated reads keep failing until the factory is
  // reset.
  WebGet::SetFactory([](const std::string&, double) { return std::make_unique<MissingConfig>(); });
  App::Launch();
  Frame();
  ASSERT_NE(Boot(), nullptr);
  ASSERT_TRUE(PumpUntil([this] { return Status() == SdkBootstrap::StatusConfigRetry; }, 300));
  EXPECT_FALSE(RetryShown());
  // The read comes back on its own once the file is there.
  WebGet::SetFactory({});
  ASSERT_TRUE(PumpUntil([] { return App::I->CurrentAs<HomeScreen>() != nullptr; }));
}

}  // namespace AppTest
