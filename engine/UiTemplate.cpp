/*
 * Checks a JSON description of a node tree and builds live nodes from it, both through the one
 * recursive function Build. Parse runs Build dry, so the keys are read and checked without a node
 * being made, and keeps the JSON only if that passes. Instantiate walks the same stored JSON again
 * with creation switched on, once per copy. Errors travel as a FormatError exception from any
 * depth up to Parse, which turns it into the error text. Because both passes share the reading
 * code, a new key has to be read outside the blocks that need a node, or Parse will not check it.
 */
#include "engine/UiTemplate.h"

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/RectClip.h"
#include "engine/Resources.h"
#include "engine/ScrollView.h"

using json = nlohmann::json;

struct UiTemplate::Impl {
  json root;
};

namespace {

// Thrown by Fail and caught in Parse and Instantiate, so it does not leave this code. The text
// starts with the path of the faulty node, as in "/Panel/Title[Label]: fontSize must be a number".
struct FormatError {
  std::string text;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw FormatError{where + ": " + what}; }

Vector2 Vec(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) Fail(where, "needs [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

// Accepts "#" plus six or eight hex digits in either case and leaves `out` untouched on failure.
// The digits are shifted into one 32-bit value, which eight digits fill exactly. With eight, the
// low byte is alpha: "#FF000080" gives 0xFF000080, so the colour is 0xFF0000 and alpha is 128 /
// 255, about 0.5.
bool ParseColor(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  uint32_t v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  out = s.size() == 7 ? Color::FromRgb24(v) : Color::FromRgb24(v >> 8, (v & 255) / 255.f);
  return true;
}

// Typed accessors that reject a key of the wrong kind.
struct Obj {
  // A reference, not a copy: the JSON value has to outlive the Obj.
  const json& j;
  std::string where;
  // A key whose value is null counts as present, so it fails the type check instead of taking the
  // default. The accessors ask this first because indexing a const JSON object with a missing key
  // is undefined.
  bool Has(const char* k) const { return j.contains(k); }
  float Num(const char* k, float d) const {
    if (!Has(k)) return d;
    if (!j[k].is_number()) Fail(where, std::string(k) + " must be a number");
    return j[k].get<float>();
  }
  bool Bool(const char* k, bool d) const {
    if (!Has(k)) return d;
    if (!j[k].is_boolean()) Fail(where, std::string(k) + " must be true or false");
    return j[k].get<bool>();
  }
  std::string Str(const char* k, const std::string& d = {}) const {
    if (!Has(k)) return d;
    if (!j[k].is_string()) Fail(where, std::string(k) + " must be a string");
    return j[k].get<std::string>();
  }
  Color Col(const char* k, Color d) const {
    if (!Has(k)) return d;
    Color c;
    if (!j[k].is_string() || !ParseColor(j[k].get<std::string>(), c)) Fail(where, std::string(k) + " must be \"#RRGGBB[AA]\"");
    return c;
  }
  Vector2 V2(const char* k, Vector2 d) const { return Has(k) ? Vec(j[k], where + "." + k) : d; }
};

// Maps a string key to an enum value by exact, case-sensitive match. A missing key gives `d`, but
// a present and unknown name is an error, so a typing mistake does not silently become the
// default.
template <typename E>
E Enum(const Obj& o, const char* key, std::initializer_list<std::pair<const char*, E>> names, E d) {
  if (!o.Has(key)) return d;
  const std::string v = o.Str(key);
  for (const auto& [name, value] : names)
    if (v == name) return value;
  Fail(o.where, std::string("unknown ") + key + " \"" + v + "\"");
}

Label::Align AlignOf(const Obj& o) {
  using A = Label::Align;
  return Enum<A>(o, "alignment",
                 {{"TopLeft", A::TopLeft}, {"Top", A::Top}, {"TopRight", A::TopRight}, {"Left", A::Left},
                  {"Center", A::Center}, {"Right", A::Right}, {"BottomLeft", A::BottomLeft}, {"Bottom", A::Bottom},
                  {"BottomRight", A::BottomRight}},
                 A::TopLeft);
}

// Builds (when `parent` is given) or only validates (dry run) one node.
constexpr int MaxDepth = 64;

// Handles one node and recurses into its children. With `dry` set, `n` stays null and each block
// that touches a node is skipped, while the reads and their checks still run. `made`, when given,
// receives the new node; only the root call from Instantiate passes it.
void Build(const json& j, Node* parent, bool dry, const std::string& where, Node** made, int depth = 0) {
  // The root has depth 0, so depth 64 still passes and 65 fails. This bounds the recursion for
  // deeply nested input.
  if (depth > MaxDepth) Fail(where, "nodes nested deeper than 64");
  if (!j.is_object()) Fail(where, "a node must be an object");
  const Obj o{j, where};
  const std::string name = o.Str("name");
  if (name.empty()) Fail(where, "a node needs a name");
  const std::string here = where + "/" + name;
  Node* n = dry ? nullptr : Node::Create(name, parent);
  if (made) *made = n;
  // Same JSON as `o`, but errors from here on name this node too; before the name was known, only
  // the parent path could be given.
  const Obj no{j, here};
  const Vector2 amin = no.V2("anchorMin", {0.5f, 0.5f}), amax = no.V2("anchorMax", {0.5f, 0.5f});
  const Vector2 pivot = no.V2("pivot", {0.5f, 0.5f}), pos = no.V2("anchoredPosition", {0, 0});
  const Vector2 size = no.V2("sizeDelta", {100, 100}), scale = no.V2("scale", {1, 1});
  const float rotation = no.Num("rotation", 0);
  const bool active = no.Bool("active", true);
  const bool hasMin = no.Has("offsetMin"), hasMax = no.Has("offsetMax");
  const Vector2 omin = no.V2("offsetMin", {}), omax = no.V2("offsetMax", {});
  if (n) {
    n->anchorMin = amin; n->anchorMax = amax; n->pivot = pivot; n->anchoredPosition = pos; n->sizeDelta = size;
    n->localScale = {scale.x, scale.y, 1};
    n->localRotation = rotation;
    // Offsets go in after anchors, pivot and size, and only when their key is present; otherwise
    // the zero fallback would be applied as if it had been asked for.
    if (hasMin) n->SetOffsetMin(omin);
    if (hasMax) n->SetOffsetMax(omax);
  }
  // Points into the template's JSON, which is not changed while Build runs, so the pointers stay
  // valid until the deferred loop below.
  struct Deferred { const json* j; std::string where; };
  std::vector<Deferred> late;  // components that refer to children
  if (j.contains("components")) {
    if (!j["components"].is_array()) Fail(here, "components must be a list");
    for (const auto& cj : j["components"]) {
      if (!cj.is_object()) Fail(here, "a component must be an object");
      const Obj c{cj, here};
      const std::string type = c.Str("type");
      const std::string cw = here + "[" + type + "]";
      const Obj co{cj, cw};
      if (type == "Image") {
        // This and the other component branches read their keys into locals before testing `n`.
        // That order is what lets the dry run reject a bad value; a read moved inside the test
        // would first fail during Instantiate, where the error is swallowed.
        const Color col = co.Col("color", Color::White());
        using T = Image::Type;
        const T t = Enum<T>(co, "imageType", {{"Simple", T::Simple}, {"Sliced", T::Sliced}, {"Filled", T::Filled}}, T::Simple);
        const float mult = co.Num("pixelsPerUnitMultiplier", 1), fill = co.Num("fillAmount", 1);
        const bool keep = co.Bool("preserveAspect", false), target = co.Bool("raycastTarget", true);
        const std::string sprite = co.Str("sprite");
        if (n) {
          auto* img = n->AddComponent<Image>();
          img->color = col; img->type = t; img->pixelsPerUnitMultiplier = mult; img->fillAmount = fill;
          img->preserveAspect = keep; img->raycastTarget = target;
          // Parse checks only that the path is a string. The resource itself is looked up at each
          // instantiation, and an empty path leaves the component's own default in place.
          if (!sprite.empty()) img->sprite = Resources::LoadSprite(sprite);
        }
      } else if (type == "RawImage") {
        const Color col = co.Col("color", Color::White());
        const bool target = co.Bool("raycastTarget", true);
        const std::string tex = co.Str("texture");
        if (n) {
          auto* raw = n->AddComponent<RawImage>();
          raw->color = col; raw->raycastTarget = target;
          if (!tex.empty()) raw->texture = Resources::LoadTexture(tex);
        }
      } else if (type == "Label") {
        const std::string text = co.Str("text"), font = co.Str("font");
        const float size = co.Num("fontSize", 36);
        const Color col = co.Col("color", Color::White());
        const auto align = AlignOf(co);
        const bool wrap = co.Bool("wordWrap", true), autoSize = co.Bool("autoSize", false);
        // The upper limit falls back to the font size just read, so a label with fontSize 48 and
        // no fontSizeMax gets 48 as its maximum.
        const float mn = co.Num("fontSizeMin", 18), mx = co.Num("fontSizeMax", size);
        const bool bold = co.Bool("bold", false), italic = co.Bool("italic", false);
        const float cs = co.Num("characterSpacing", 0), ls = co.Num("lineSpacing", 0);
        using O = Label::Overflow;
        const O ov = Enum<O>(co, "overflow", {{"Overflow", O::Overflow}, {"Ellipsis", O::Ellipsis}, {"Truncate", O::Truncate}}, O::Overflow);
        const Color oc = co.Col("outlineColor", Color::Black());
        const float ow = co.Num("outlineWidth", 0), shadow = co.Num("shadow", 0);
        const bool target = co.Bool("raycastTarget", false);
        // Filled in the order left, top, right, bottom, the order SetMargins is called with;
        // without the key all four stay 0.
        float m[4] = {0, 0, 0, 0};
        if (co.Has("margins")) {
          const json& mj = cj["margins"];
          if (!mj.is_array() || mj.size() != 4) Fail(cw, "margins needs [left, top, right, bottom]");
          for (int i = 0; i < 4; ++i) {
            if (!mj[i].is_number()) Fail(cw, "margins needs numbers");
            m[i] = mj[i].get<float>();
          }
        }
        if (n) {
          auto* l = n->AddComponent<Label>();
          l->text = text; l->fontSize = size; l->color = col; l->alignment = align; l->wordWrap = wrap;
          l->autoSize = autoSize; l->fontSizeMin = mn; l->fontSizeMax = mx;
          l->fontStyle = (bold ? FontStyle::Bold : 0) | (italic ? FontStyle::Italic : 0);
          l->characterSpacing = cs; l->lineSpacing = ls; l->overflow = ov; l->raycastTarget = target;
          l->SetMargins(m[0], m[1], m[2], m[3]);
          l->material.outlineColor = oc; l->material.outlineWidth = ow;
          // The shadow number doubles as switch and strength: 0 or less leaves the underlay alone,
          // and a positive value becomes the alpha of a black one. Its dilation follows the
          // outline, so outlineWidth 0.2 gives 0.3.
          if (shadow > 0) {
            l->material.underlay = true;
            l->material.underlayColor = {0, 0, 0, shadow};
            l->material.underlayOffset = {0, -0.6f};
            l->material.underlayDilate = ow + 0.1f;
          }
          if (!font.empty()) l->font = Resources::LoadFont(font);
        }
      } else if (type == "Button") {
        const bool on = co.Bool("interactable", true);
        if (n) n->AddComponent<Button>()->interactable = on;
      } else if (type == "CanvasGroup") {
        const float a = co.Num("alpha", 1);
        const bool i = co.Bool("interactable", true), b = co.Bool("blocksRaycasts", true), ig = co.Bool("ignoreParentGroups", false);
        if (n) {
          auto* g = n->AddComponent<CanvasGroup>();
          g->alpha = a; g->interactable = i; g->blocksRaycasts = b; g->ignoreParentGroups = ig;
        }
      } else if (type == "RectClip") {
        if (n) n->AddComponent<RectClip>();
      } else if (type == "Mask") {
        const bool show = co.Bool("showMaskGraphic", true);
        if (n) n->AddComponent<Mask>()->showMaskGraphic = show;
      } else if (type == "Canvas") {
        // Read as a float and cut towards zero, so 2.7 becomes 2.
        const int order = static_cast<int>(co.Num("sortingOrder", 0));
        if (n) n->AddComponent<Canvas>()->sortingOrder = order;
      } else if (type == "CanvasScaler") {
        const Vector2 ref = co.V2("referenceResolution", {1080, 1920});
        const float match = co.Num("matchWidthOrHeight", 0);
        const bool with = co.Bool("scaleWithScreenSize", true);
        if (n) {
          auto* s = n->AddComponent<CanvasScaler>();
          s->referenceResolution = ref; s->matchWidthOrHeight = match;
          s->uiScaleMode = with ? CanvasScaler::ScaleMode::ScaleWithScreenSize : CanvasScaler::ScaleMode::ConstantPixelSize;
        }
      } else if (type == "InputField" || type == "ScrollView") {
        // The results are dropped on purpose: these calls only check types, as the real reads
        // happen in the deferred loop that the dry run skips. Both component types share the list,
        // so a ScrollView with a characterLimit that is not a number is rejected too.
        co.Num("characterLimit", 0); co.Str("text"); co.Str("textPath"); co.Str("placeholderPath");
        co.Str("contentPath"); co.Str("viewportPath"); co.Bool("elastic", true); co.Num("sensitivity", 1);
        late.push_back({&cj, cw});
      } else {
        Fail(here, "unknown component type \"" + type + "\"");
      }
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) Fail(here, "children must be a list");
    // In a dry run `n` is null here, which is harmless because no child is created either.
    for (const auto& cj : j["children"]) Build(cj, n, dry, here, nullptr, depth + 1);
  }
  if (n) {
    // Runs after the children exist, since the Find calls below look up paths beneath this node.
    // As a result these components are added after all others on the node, whatever their place in
    // the list.
    for (const auto& d : late) {
      const Obj co{*d.j, d.where};
      if (co.Str("type") == "InputField") {
        auto* f = n->AddComponent<InputField>();
        f->characterLimit = static_cast<int>(co.Num("characterLimit", 0));
        // A path that finds nothing leaves the field unset and is not reported, neither here nor
        // by Parse.
        if (Node* t = n->Find(co.Str("textPath", "Text"))) f->textComponent = t->GetComponent<Label>();
        if (Node* p = n->Find(co.Str("placeholderPath", "Placeholder"))) f->placeholder = p;
        // Comes last, when the character limit and the label are already in place.
        f->SetTextWithoutNotify(co.Str("text"));
      } else {
        auto* s = n->AddComponent<ScrollView>();
        s->content = n->Find(co.Str("contentPath", "Viewport/Content"));
        // A null result is allowed: the scroll view then uses its own node as the viewport.
        s->viewport = n->Find(co.Str("viewportPath", "Viewport"));
        s->movementType = co.Bool("elastic", true) ? ScrollView::Movement::Elastic : ScrollView::Movement::Clamped;
        s->scrollSensitivity = co.Num("sensitivity", 1);
      }
    }
    // Set only once the components and the whole subtree are in place; children have had their own
    // state applied by then.
    n->SetActive(active);
  }
}

}  // namespace

// Writes `out` only on success and `error` only on failure, so a failed call leaves an earlier
// template in `out` usable.
bool UiTemplate::Parse(const std::string& text, std::shared_ptr<UiTemplate>& out, std::string& error) {
  auto impl = std::make_shared<Impl>();
  // The last argument turns parser exceptions off; bad syntax comes back as a discarded value
  // instead.
  impl->root = json::parse(text, nullptr, false);
  if (impl->root.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  try {
    Build(impl->root, nullptr, true, "", nullptr);
  } catch (const FormatError& e) {
    error = e.text;
    return false;
  }
  out = std::make_shared<UiTemplate>(std::move(impl));
  return true;
}

// Each call builds a separate tree from the shared, constant JSON, so the template can be used
// again afterwards.
Node* UiTemplate::Instantiate(Node* parent) const {
  Node* made = nullptr;
  try {
    Build(impl->root, parent, false, "", &made);
  } catch (const FormatError&) {
    // Validated at Parse; nothing can fail here.
  }
  return made;
}

// The reference points into the template's JSON and is valid only while that lives. The static
// empty string gives the fallback a lifetime of its own.
const std::string& UiTemplate::RootName() const {
  static const std::string none;
  auto it = impl->root.find("name");
  return it != impl->root.end() && it->is_string() ? it->get_ref<const std::string&>() : none;
}
