#pragma once
// The dialogue screen: a scene of story lines played as a visual novel. A chapter card first,
// then one line at a time in a dialogue box under a large live portrait, typed out at
// CharsPerSecond with soft clicks; a tap completes the line, the next tap moves on. Choice points
// show answer buttons; an answer's trust is applied (Story::ApplyChoiceTrust) and celebrated with
// a toast, a chime and a candle flight, and its reply is played next. Skip jumps to the next
// choice point or ends the scene. The scene's end is reported once through the callback handed to
// Play; the controller replaces the screen from there. Timings use the scaled clock.
//
// The screen is a component on the controller's full-canvas screen node; call Play right after
// adding it. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "story/Story.h"

class Label;
class LivePortrait;
class Node;

class StoryScreen : public Component {
 public:
  static constexpr float CharsPerSecond = 45;
  static constexpr std::string_view LevelKey = "level";
  static constexpr std::string_view SilPrefix = "sil:";
  static constexpr std::string_view ArtPrefix = "art:";

  // The castle backdrop builder (the controller's scenery: root, home = false), called first by
  // Play. Empty: a plain night gradient named "Scenery".
  static inline std::function<Node*(Node* root, bool home)> Backdrop;

  // Builds the screen and starts the scene: the card shows `chapter` and `scene` (also when
  // empty), then the lines play. `onDone` runs once when the scene ends. `levelPicture`: the
  // level's own portrait may stand in when no line names a picture.
  void Play(std::vector<Story::Line> script, int level, std::string chapter, std::string scene,
            std::function<void()> onDone, bool levelPicture);
  void Next();
  void ShowChoice(const Story::Line& line);
  void Choose(const Story::Option& option);
  void SkipAhead();
  std::string PortraitKey(int character) const;
  void SwapPortrait(const std::string& key);
  // What a tap anywhere on the screen does.
  void Tap();

  void Update() override;
  int PointerEvents() const override;
  void OnPointerClick(const PointerEvent&) override;
  void OnDestroy() override;

  // State, read by tests and the controller.
  std::vector<Story::Line> lines;
  int index = -1;
  int level = 0;
  std::function<void()> done;
  Ref<Node> stage, box, nameTag;
  Ref<Label> nameText, body, tapHint;
  Ref<LivePortrait> portrait;
  std::optional<std::string> portraitChar;
  std::optional<std::string> sceneArt;
  bool levelPicture = false;
  float typeStart = 0;
  bool typing = false;
  bool finished = false;
  bool choosing = false;
  Ref<Node> choicePanel;

  // The length the typewriter runs to: UTF-16 code units of the raw text, tags included.
  static int TypeLength(std::string_view text);

  // The speaker ribbon on a dialogue box's top edge; its label (auto-sizing down to 26) goes to
  // `text`. The reward screen's box wears the same one.
  static Node* NameRibbon(Node* plate, Ref<Label>& text);
  // A character's name on its colour, "You" on Plum, "Pip" on Violet; hidden for narration (also
  // for a speaker the script does not know). Returns whether the line is narration.
  static bool SetSpeaker(Node* tag, Label* name, const Story::Line& line);

 private:
  void Build(const std::string& chapter, const std::string& scene);
  void BuildCard(Node* safe, const std::string& chapter, const std::string& scene);
  void CardDone();
  void HideCard();
  // The known character who speaks `line`, else null (the player, Pip, narration).
  static const Story::Character* Speaker(const Story::Line& line);
  // The portrait key `line` shows when `current` is shown before it; remembers its scene picture.
  std::string PortraitAfter(const Story::Line& line, const std::optional<std::string>& current);
  // Shows the portrait `key` with the face `line` asks for, fading over `fade` seconds.
  void ShowPortraitOf(const Story::Line& line, const std::string& key, float fade);
  void Finish();
  void Reveal();
  void SetTapHint(bool on);
};
