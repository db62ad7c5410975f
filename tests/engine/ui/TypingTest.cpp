// Typing into a focused field: every edit of a frame counts, in the order it came (typed text,
// each Backspace, Ctrl+V pasting the clipboard), within the field's limit; and the window loop
// hands SDL's key repeats and clipboard to the field.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/Time.h"
#include "engine/sdl/Run.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

class Typing : public UiTest {
 protected:
  // The field must be activated to receive keys. The start text is set without notifying, so only
  // the edits under test count as changes.
  InputField* Field(const std::string& start, int limit) {
    auto* field = Box("Field", nullptr, {540, 960}, {600, 100})->AddComponent<InputField>();
    field->characterLimit = limit;
    field->SetTextWithoutNotify(start);
    field->ActivateInputField();
    return field;
  }
};

// Ctrl has to be down while V is pressed and released afterwards, or it would still be held for
// later keys.
void Paste() {
  Headless::KeyDown(Key::Ctrl);
  Headless::PressKey(Key::V);
  Headless::KeyUp(Key::Ctrl);
}

TEST_F(Typing, EveryEditOfAFrameCountsInOrderWithinTheLimit) {
  const std::string long200(200, 'K');
  struct Case {
    const char* what;
    std::string start;
    int limit;
    std::string clipboard;
    std::function<void()> keys;
    std::string expect;
  };
  // The key functions only queue input; nothing reaches the field until the single Step below. So
  // eight Backspaces on ten letters must leave two, even though they all fall in one frame.
  const Case cases[] = {
      {"eight fast Backspaces erase eight", "ABCDEFGHIJ", 128, "",
       [] {
         for (int i = 0; i < 8; ++i) Headless::PressKey(Key::Backspace);
       },
       "AB"},
      {"typing, erasing and typing again keep their order", "", 128, "",
       [] {
         Input::QueueText("AB");
         Headless::PressKey(Key::Backspace);
         Input::QueueText("C");
       },
       "AC"},
      {"Ctrl+V pastes the clipboard, without its line breaks", "GIFT-", 128, "MOON\n42", Paste, "GIFT-MOON42"},
      {"a paste the host saw without a key pastes the clipboard", "GIFT-", 128, "MOON", [] { Input::QueuePaste(); },
       "GIFT-MOON"},
      {"V alone pastes nothing", "GIFT", 128, "MOON", [] { Headless::PressKey(Key::V); }, "GIFT"},
      {"a paste stops at the limit", "", 128, long200, Paste, std::string(128, 'K')},
      {"a full field takes a character after an erase", std::string(128, 'K'), 128, "",
       [] {
         Headless::PressKey(Key::Backspace);
         Input::QueueText("Z");
       },
       std::string(127, 'K') + "Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest has already run SetUp once for the test. Running it again gives this case a newly
    // started engine and canvas, so no earlier field keeps the focus or takes the keys.
    SetUp();
    Headless::SetClipboard(c.clipboard);
    InputField* field = Field(c.start, c.limit);
    c.keys();
    Headless::Step();
    EXPECT_EQ(field->Text(), c.expect);
  }
}

// The window loop on SDL's offscreen driver, with a focused field.
std::string windowText;

// Plays the user from inside the running loop: it posts SDL events on chosen frames and copies the
// field's text out, since the test itself gets control back only when Run returns.
struct Keyboard : Component {
  Ref<InputField> field;
  static void Push(Uint32 type, SDL_Keycode key, bool repeat, Uint16 mod = KMOD_NONE) {
    // Zeroed first, so the fields not set here have known values. SDL_PushEvent copies the event
    // into its queue, so a local is enough.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  }
  void Update() override {
    // The paste is posted one frame before the erases, which fixes their order: MOON becomes
    // MOONNIGHT, and four erases then leave MOONN.
    if (Time::frameCount == 1) {
      SDL_SetClipboardText("NIGHT");
      Push(SDL_KEYDOWN, SDLK_LCTRL, false);
      Push(SDL_KEYDOWN, SDLK_v, false, KMOD_LCTRL);
      Push(SDL_KEYUP, SDLK_v, false, KMOD_LCTRL);
      Push(SDL_KEYUP, SDLK_LCTRL, false);
    }
    if (Time::frameCount == 2) {
      // A held Backspace: the press and three repeats.
      Push(SDL_KEYDOWN, SDLK_BACKSPACE, false);
      for (int i = 0; i < 3; ++i) Push(SDL_KEYDOWN, SDLK_BACKSPACE, true);
      Push(SDL_KEYUP, SDLK_BACKSPACE, false);
    }
    // Copied on each update while the field exists, so the last frame's text remains after the
    // loop has ended.
    if (InputField* f = field.Get()) windowText = f->Text();
  }
};

TEST(TypingWindow, HeldBackspaceRepeatsAndCtrlVPastesTheClipboard) {
  Engine::Reset();  // nothing left over from the cases above
  // SDL reads the driver names when its subsystems start, so both must be set before Run. They let
  // the loop run without a display or a sound device.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The process id keeps test processes running side by side out of each other's data directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mj_typing_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string data = dir.string();
  // The first argument of Run must match the seven entries here. The data string has to outlive
  // the call, because argv holds only a pointer into it. Six frames leave room for the events
  // posted on frames 1 and 2 to be handled and the result copied.
  const char* argv[] = {"game", "--data-dir", data.c_str(), "--window", "270x480", "--frames", "6"};
  // Cleared so that a text left from an earlier run cannot pass the check below.
  windowText.clear();
  ASSERT_EQ(SdlRun::Run(7, argv,
                        [](const LaunchOptions&) {
                          Node* canvas = Node::Create("Canvas");
                          canvas->AddComponent<Canvas>();
                          auto* field = Node::Create("Field", canvas)->AddComponent<InputField>();
                          field->SetTextWithoutNotify("MOON");
                          field->ActivateInputField();
                          field->GetNode()->AddComponent<Keyboard>()->field = field;
                        }),
            0);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(windowText, "MOONN") << "NIGHT pasted, then four erases";
}

}  // namespace
