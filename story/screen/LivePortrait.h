#pragma once
// A portrait that lives: the picture breathes and sways about a point near its bottom, its eyes
// blink through "half" and "closed" overlay patches, and its face cross-fades between "base",
// "blush" and "talk" patches. The same component shows scene pictures, silhouettes of portraits
// not yet earned, and drawn placeholders for any picture that is missing, so a missing resource
// never leaves a hole. Breathing, sway and blinks run on the scaled clock, face fades on the
// unscaled one. Main thread only.
//
// Resources: "Portraits/" + key (the base sprite), "Portraits/" + key + "_" + face for the
// patches, and the text "Portraits/" + key + "_face" holding "x y w h", the patches' rectangle as
// fractions of the picture from its top-left corner. Without that text there are no patches.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

class Image;
class Node;
class Sprite;

class LivePortrait : public Component {
 public:
  using SpritePtr = std::shared_ptr<Sprite>;
  static constexpr float Never = 3.4028235e38f;

  // The portrait key of a story level ("" when it has none).
  static std::string Key(int level);
  // The base sprite of a key: null for an empty key or a missing resource.
  static SpritePtr SpriteOf(const std::string& key);
  static SpritePtr BaseSprite(int level) { return SpriteOf(Key(level)); }

  // `box` is the largest size the picture may take; the portrait is fitted inside it, centred.
  static LivePortrait* Create(Node* parent, int level, Vector2 box, bool autoFaces, bool ambient);
  static LivePortrait* CreateKey(Node* parent, const std::string& key, Vector2 box, bool autoFaces, bool ambient);
  // A scene picture (art by name); an empty key or a missing picture draws a placeholder scene.
  static LivePortrait* CreateArt(Node* parent, const std::string& key, Vector2 box);

  // One way: faces and blinks off, the picture tinted (placeholders keep their gradient).
  void Silhouette();
  void Silhouette(Color tint);
  // "blush" or "talk"; anything else is "base". Fades over `fade` unscaled seconds.
  void SetFace(const std::string& face, float fade);
  // Shows or hides a patch at once (when it exists).
  void Show(const std::string& patch, bool on);

  void Update() override;
  void OnDestroy() override;

  Ref<Image> baseImg;
  std::map<std::string, Ref<Image>, std::less<>> patches;
  Ref<Node> body;
  std::string face = "base";
  float blinkAt = Never;
  float blinkT = -1;
  float nextFaceAt = Never;
  bool AutoFaces = false;
  bool stub = false;
  bool silhouette = false;

  bool HasPatch(std::string_view name) const;

  // How sprites and texts are loaded; empty: the engine's resource loader. Tests swap them.
  static inline std::function<SpritePtr(const std::string& path)> LoadSprite;
  static inline std::function<std::optional<std::string>(const std::string& path)> LoadText;
  // Restarts the blink and face timers' generator (tests).
  static void ResetRandom(int seed = 1);

 private:
  static LivePortrait* Make(Node* parent, const std::string& name, const SpritePtr& sprite, Vector2 box);
  void AddPatches(const std::string& key);
  static float Range(float lo, float hi);
};

// The face rectangle text: four numbers x y w h (whitespace-separated, '.' decimals), w and h
// positive. Nullopt for anything else.
struct FaceRect {
  float x = 0, y = 0, w = 0, h = 0;
  static std::optional<FaceRect> Parse(std::string_view text);
};
