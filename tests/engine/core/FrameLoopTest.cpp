/*
 * Checks the frame loop in headless mode: callback order, deferred destruction, activation,
 * clocks, scene changes and the services tied to the engine. Probe components append tagged
 * entries to one journal, and tests compare it with the expected sequence while stepping frames by
 * hand. The engine and the journal are global, so the fixture starts the one afresh and clears the
 * other before each test. The service tests also point the data directory at a temporary folder,
 * so preferences are kept there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/headless/Headless.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"

namespace {

// Shared by all probes, so entries from different components keep their relative order. Tests
// clear it between phases to look at one phase alone.
std::vector<std::string> journal;

// Logs each notification as its tag, a dot and the event, for example "a.awake".
struct Probe : Component {
  std::string tag;
  explicit Probe(std::string t = "p") : tag(std::move(t)) {}
  void Awake() override { journal.push_back(tag + ".awake"); }
  void OnEnable() override { journal.push_back(tag + ".enable"); }
  void Start() override { journal.push_back(tag + ".start"); }
  void Update() override { journal.push_back(tag + ".update"); }
  void LateUpdate() override { journal.push_back(tag + ".late"); }
  void OnDisable() override { journal.push_back(tag + ".disable"); }
  void OnDestroy() override { journal.push_back(tag + ".destroy"); }
  void OnApplicationPause(bool p) override { journal.push_back(tag + (p ? ".pause" : ".resume")); }
  void OnApplicationQuit() override { journal.push_back(tag + ".quit"); }
};

class FrameLoop : public ::testing::Test {
 protected:
  // The journal is cleared after the start, so anything logged during the start is dropped too.
  void SetUp() override {
    Headless::Start();
    journal.clear();
  }
};

TEST_F(FrameLoop, NotificationOrderAndDeferredDestroy) {
  Node* n = Node::Create("A");
  n->AddComponent<Probe>("a");
  // Awake and OnEnable run inside AddComponent, while Start waits for the next step.
  EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.enable"}));
  Headless::Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.update", "a.late"}));
  journal.clear();
  Ref<Node> ref = n;
  Node::Destroy(n);
  // Until the frame ends the Ref still converts to true, but Alive() is already false and FindRoot
  // no longer finds the node.
  EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
  EXPECT_FALSE(ref.Alive());
  EXPECT_EQ(Engine::FindRoot("A"), nullptr);
  Headless::Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.disable", "a.destroy"})) << "no update once marked";
}

TEST_F(FrameLoop, InactiveNodesNeitherWakeNorUpdate) {
  Node* parent = Node::Create("P");
  Node* child = Node::Create("C", parent);
  parent->SetActive(false);
  // Added under an inactive parent, so even Awake is put off until the parent is activated.
  child->AddComponent<Probe>("c");
  Headless::Step();
  EXPECT_TRUE(journal.empty());
  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.awake", "c.enable"}));
  Headless::Step();
  journal.clear();
  child->SetActive(false);
  // Repeating the call changes nothing, so only one disable is logged.
  child->SetActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.disable"}));
}

TEST_F(FrameLoop, ScaledAndUnscaledTime) {
  Time::timeScale = 0.5f;
  // Four steps of 0.1 s at half speed give 0.4 s unscaled, 0.2 s scaled and 0.05 s for the last
  // frame.
  Headless::Step(4, 0.1f);
  EXPECT_NEAR(Time::unscaledTime, 0.4f, 1e-5);
  EXPECT_NEAR(Time::time, 0.2f, 1e-5);
  EXPECT_NEAR(Time::deltaTime, 0.05f, 1e-6);
  EXPECT_EQ(Time::frameCount, 4);
  Headless::Step(1, 5.0f);  // a stall: game time moves at most maximumDeltaTime
  // The cap comes before the scale: 5 s is cut to maximumDeltaTime and then halved, while the
  // unscaled delta keeps the full 5 s.
  EXPECT_NEAR(Time::deltaTime, Time::maximumDeltaTime * 0.5f, 1e-6);
  EXPECT_NEAR(Time::unscaledDeltaTime, 5.0f, 1e-6);
  Time::timeScale = 0;
  Headless::Step(1, 0.1f);
  EXPECT_EQ(Time::deltaTime, 0);
}

TEST_F(FrameLoop, SceneChangeKeepsPersistentRootsAndNoticesReachComponents) {
  Node* keep = Node::Create("[App]");
  keep->DontDestroyOnLoad();
  keep->AddComponent<Probe>("k");
  // This root is not marked to persist, so the scene load destroys it at once, without waiting for
  // a step.
  Ref<Node> gone = Node::Create("Level");
  int changes = 0;
  Engine::SceneChanged.Subscribe([&] { ++changes; });
  Engine::LoadScene();
  EXPECT_FALSE(gone);
  EXPECT_NE(Engine::FindRoot("[App]"), nullptr);
  EXPECT_EQ(changes, 1);
  journal.clear();
  Engine::NotifyPause(true);
  // A repeated pause reaches no component, so the journal holds a single k.pause.
  Engine::NotifyPause(true);
  Engine::NotifyPause(false);
  Engine::NotifyQuit();
  EXPECT_EQ(journal, (std::vector<std::string>{"k.pause", "k.resume", "k.quit"}));
}

TEST_F(FrameLoop, DestroyFromCallbacksAndRefsOfComponents) {
  // Destroys another node and then its own from inside Update, while the frame that calls it is
  // still running.
  struct Killer : Component {
    Ref<Node> victim;
    void Update() override { Node::Destroy(victim.Get()); Node::Destroy(GetNode()); }
  };
  Node* a = Node::Create("A");
  Node* b = Node::Create("B");
  Ref<Probe> probe = b->AddComponent<Probe>("b");
  a->AddComponent<Killer>()->victim = b;
  Headless::Step();
  EXPECT_FALSE(probe);
  EXPECT_TRUE(Engine::Roots().empty());
  // Removing one component leaves the node.
  Node* c = Node::Create("C");
  Ref<Probe> p = c->AddComponent<Probe>("c");
  Node::Destroy(p.Get());
  // The lookup stops returning the component at once, although the object itself is only gone
  // after the step.
  EXPECT_EQ(c->GetComponent<Probe>(), nullptr);
  Headless::Step();
  EXPECT_FALSE(p);
  EXPECT_NE(Engine::FindRoot("C"), nullptr);
}

TEST_F(FrameLoop, FindByPathAndSiblingOrder) {
  Node* root = Node::Create("Root");
  Node* safe = Node::Create("Safe", root);
  Node* wallet = Node::Create("Wallet", safe);
  Node* coins = Node::Create("Coins", wallet);
  Node::Create("Other", safe);
  wallet->SetActive(false);
  EXPECT_EQ(root->Find("Safe/Wallet/Coins"), coins);
  EXPECT_EQ(Engine::Find("Root/Safe/Wallet"), wallet);
  EXPECT_EQ(root->Find("Safe/Nope"), nullptr);
  EXPECT_EQ(coins->Path(), "Root/Safe/Wallet/Coins");
  wallet->SetAsLastSibling();
  // Safe held Wallet and then Other; moving Wallet last gives it index 1.
  EXPECT_EQ(safe->GetChild(1), wallet);
  coins->AddComponent<Probe>("x");
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr) << "inactive skipped by default";
  EXPECT_NE(root->GetComponentInChildren<Probe>(true), nullptr);
  // Coins was inactive only because Wallet is, so leaving that parent makes it active again.
  coins->SetParent(root);
  EXPECT_EQ(root->Find("Coins"), coins);
  EXPECT_TRUE(coins->ActiveInHierarchy());
}

// The engine's own services follow its reset and the host's notices.
class EngineServices : public FrameLoop {
 protected:
  // The override is set before the engine starts, so any preference read during the start would
  // come from the empty folder.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("mj-engine-services-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Paths::SetDataDirOverride(dir);
    FrameLoop::SetUp();
  }
  // The engine is reset while the override and the folder still exist, so file access during the
  // reset would stay inside that folder.
  void TearDown() override {
    Engine::Reset();
    Paths::SetDataDirOverride({});
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(EngineServices, ResetKillsTweensAndResetsTheMixerAndThePreferenceStore) {
  float value = 0;
  // Lasts 10 s and no frame is stepped, so it is still active when the reset comes.
  Tweens::Float(0, 1, 10, [&](float v) { value = v; });
  AudioMixer::SetMasterVolume(0.25f);
  AudioMixer::SetPaused(true);
  PlayerPrefs::SetInt("unsaved", 5);
  ASSERT_EQ(Tweens::ActiveTweens(), 1);
  Engine::Reset();
  EXPECT_EQ(Tweens::ActiveTweens(), 0);
  EXPECT_FLOAT_EQ(AudioMixer::MasterVolume(), 1.0f);
  EXPECT_FALSE(AudioMixer::Paused());
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved")) << "forgotten, and read again from the data directory";
}

TEST_F(EngineServices, PauseHoldsTheMixerAndResumeLetsItGoOn) {
  AudioSource source;
  source.SetClip(AudioClip::Create("hum", std::vector<float>(44100, 0.1f), 44100));
  source.SetLoop(true);
  source.Play();
  Headless::Step(6);
  const float before = source.Time();
  EXPECT_GT(before, 0.05f);
  Engine::NotifyPause(true);
  EXPECT_TRUE(AudioMixer::Paused());
  Headless::Step(6);
  EXPECT_FLOAT_EQ(source.Time(), before);
  Engine::NotifyPause(false);
  EXPECT_FALSE(AudioMixer::Paused());
  Headless::Step(6);
  EXPECT_GT(source.Time(), before);
}

// Sets its value only when the quit notice arrives, so the value reaches the file only if saving
// comes after the quit handlers.
struct QuitWriter : Component {
  void OnApplicationQuit() override { PlayerPrefs::SetString("lastWords", "goodnight"); }
};

TEST_F(EngineServices, QuitSavesWhatTheQuitHandlersSet) {
  Node::Create("Q")->AddComponent<QuitWriter>();
  PlayerPrefs::SetInt("level", 7);
  Engine::NotifyQuit();
  EXPECT_TRUE(std::filesystem::exists(PlayerPrefs::FilePath()));
  PlayerPrefs::Reset();  // read back from the file
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);
  EXPECT_EQ(PlayerPrefs::GetString("lastWords"), "goodnight");
}

}  // namespace
