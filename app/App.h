#pragma once
// The application controller: the one long-lived component on the persistent root "[App]". It
// builds the camera and the canvas with its "Screens" and "Modals" layers, owns the single
// current screen, and decides what comes next (prologue, interludes, intros, the level, the
// reward, riddle doors, finale, epilogue) from the save record and the story script, keeping no
// progress state of its own. It also takes the back key, the desktop's keyboard shortcuts
// (Shortcuts) and the host's pause and quit notices: a pause (the window losing focus) over a
// level in play opens the pause dialog.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "story/Story.h"

class Camera;
class CanvasScaler;
class GameScreen;
class Node;

class App : public Component {
 public:
  static inline App* I = nullptr;
  static inline int BackHandledFrame = -1;
  static constexpr float RefWidth = 1080;
  // The canvas in reference units by the aspect rule: 1920 high when wider than 9:16, else
  // 1080 wide. Kept up to date when the window changes size (then every screen and dialog is
  // laid out again).
  static inline float CanvasWidth = 1080;
  static inline float CanvasHeight = 1920;

  // Start-up entry: once per process (later calls do nothing).
  static void Launch();

  // Progress queries (no side effects).
  static int Level();
  static bool AllCleared();
  static bool Solved(const Story::Riddle* riddle);
  static bool ClueLit(const Story::Clue& clue);
  static const Story::Riddle* PendingRiddle();
  static bool LevelOpen(int level);

  void Continue();
  void StartLevel(int level, bool story);
  void ShowReward(int level, int coins);
  void AfterRiddle(const Story::Riddle* riddle);
  void ShowFinale();
  void ShowEpilogue();
  void ShowHome();
  void ShowBoot();
  void ShowMap();

  Component* Current() const { return current.Get(); }
  template <class T> T* CurrentAs() const { return dynamic_cast<T*>(Current()); }
  Node* ScreenLayer() const { return screens.Get(); }
  Node* ModalLayer() const { return modals.Get(); }
  Camera* Cam() const { return cam.Get(); }

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // Forgets the instance and every static service the shell started (tests).
  static void Reset();

 private:
  // The surface the layout was made for: its size in pixels and the safe-area insets.
  struct Surface {
    int width = 0, height = 0;
    float left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const Surface&) const = default;
  };
  static Surface SurfaceNow();

  void Build();
  // Canvas size and the scaler's match rule for the surface now.
  void FitCanvas();
  // The canvas, the safe areas, the current screen and the open dialogs for the surface now.
  void Relayout();
  void Back();
  template <class T> T* Show(const std::string& name);
  void Clear();
  void PlayCard(const std::vector<Story::Line>& lines, int portraitLevel, const std::string& cardKey,
                std::function<void()> done, const std::string& name);

  Ref<Component> current;
  Ref<Node> screens, modals;
  Ref<Camera> cam;
  Ref<CanvasScaler> scaler;
  Surface surface;
};
