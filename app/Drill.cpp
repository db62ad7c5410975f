/*
 * Drives the running game from the command line through one repeated kind of action and prints the
 * outcomes as lines. Install strips its options from the arguments and attaches a DrillRun holding
 * the parsed Plan; Update then checks the limits, sits out `wait` and runs one step of the chosen
 * kind. Purchases, gifts and won levels are counted in OnSaved, once a save has been reported, and
 * not where they were requested; focus and logout count their own rounds. End prints the last line
 * and quits the application.
 */
#include "app/Drill.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "app/App.h"
#include "app/AppUtil.h"
#include "app/AutoPlay.h"
#include "app/GameScreen.h"
#include "app/HomeScreen.h"
#include "app/Modal.h"
#include "app/Modals.h"
#include "app/Notify.h"
#include "core/Balance.h"
#include "engine/Application.h"
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "online/GiftCodePanel.h"
#include "online/GiftCodeService.h"
#include "online/PurchaseService.h"
#include "online/SdkBootstrap.h"
#include "online/SdkAccount.h"
#include "save/SaveManager.h"

namespace Drill {

namespace {

enum class Kind { Purchase, GiftCode, Play, Focus, LogOut, Settle, Idle };

struct Plan {
  Kind kind = Kind::Idle;
  std::string kindName;
  int count = 0;  // 0: until killed
  int pack = 0;
  std::vector<std::string> codes{"MOONLIT", "CANDLES"};
  double seconds = 0;  // 0: no limit
};

// Seconds on a monotonic clock with an arbitrary zero: a change of the wall clock does not disturb
// it, and only the difference between two calls means anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Say(const std::string& line) {
  std::printf("DRILL %s\n", line.c_str());
  // Output to a pipe or file is normally block-buffered, so without the flush a killed process
  // would take lines already printed with it.
  std::fflush(stdout);
}

// Walks up from `n`, which counts as within itself, so a hit on the button's own graphic and a hit
// on an icon inside it both pass. A null `n` gives false.
bool Within(const Node* n, const Node* root) {
  for (; n; n = n->Parent())
    if (n == root) return true;
  return false;
}

// A finger on the button when nothing covers it, else the button's own click (a toast may lie
// over it). False when the button is missing or not usable.
bool Press(Node* button) {
  auto* b = button ? button->GetComponent<Button>() : nullptr;
  if (!b || !b->IsInteractable()) return false;
  Vector2 c[4];
  button->GetWorldCorners(c);
  const Vector2 p = (c[0] + c[2]) / 2;
  Graphic* hit = EventSystem::Raycast(p);
  if (hit && Within(hit->GetNode(), button)) {
    // The click is only queued here, so a true result means that a press was issued, not that its
    // handler has run. Callers set `wait` to give it frames to land.
    Input::QueuePointer({PointerAction::Down, p, 0, {}});
    Input::QueuePointer({PointerAction::Up, p, 0, {}});
  } else {
    b->onClick.Raise();
  }
  return true;
}

// Carries out the plan without a stored sequence of steps: each step method looks at what is on
// screen now (the current screen, the top modal, an open panel) and makes the next press towards
// its goal. An unexpected dialog therefore delays a run but does not put it out of step.
class DrillRun : public Component {
 public:
  Plan plan;

  void Start() override {
    // Keys of the loaded save are marked as known, so OnSaved reports only those that arrive
    // during this run.
    known.clear();
    for (const auto& key : SaveManager::Data().grantedTransactions) known.insert(key);
    Say("loaded " + State(SaveManager::Data()));
    savedToken = SaveManager::Saved.Subscribe([this](const std::string& reason) { OnSaved(reason); });
    // A replaced record can bring keys of its own. They are taken in without a line, or the next
    // save would report them as fresh grants.
    replacedToken = SaveManager::Replaced.Subscribe([this] {
      for (const auto& key : SaveManager::Data().grantedTransactions) known.insert(key);
    });
    toastToken = Notify::Shown.Subscribe([](const std::string& text, const std::string& key) {
      // A toast must stay one line for whoever reads the output, so its line breaks become spaces;
      // an empty key is printed as "-" to keep the fields in place.
      std::string oneLine = text;
      for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
      Say("toast " + (key.empty() ? "-" : key) + " " + oneLine);
    });
    began = lastSave = Now();
  }

  void OnDestroy() override {
    // The first two handlers capture a raw `this`, so they must be gone before the component is.
    SaveManager::Saved.Unsubscribe(savedToken);
    SaveManager::Replaced.Unsubscribe(replacedToken);
    Notify::Shown.Unsubscribe(toastToken);
    // TurboSteps is static and would outlive this component, speeding up later games; only the
    // play drill sets it here.
    if (plan.kind == Kind::Play) GameScreen::TurboSteps = 0;
  }

  void Update() override {
    if (ended || !App::I) return;
    // The stand-in answers in real time on threads of its own: frames need not race ahead.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Both limits are tested before the `wait` countdown, so a pause between presses does not
    // delay the end. Zero switches either limit off.
    if (plan.seconds > 0 && Now() - began > plan.seconds) return End("done " + plan.kindName + " " + std::to_string(grants));
    if (plan.count > 0 && grants >= plan.count) return End("done " + plan.kindName + " " + std::to_string(grants));
    if (wait > 0) {
      --wait;
      return;
    }
    switch (plan.kind) {
      case Kind::Purchase: Purchase(); break;
      case Kind::GiftCode: GiftCode(); break;
      case Kind::Play: Play(); break;
      case Kind::Focus: Focus(); break;
      case Kind::LogOut: LogOut(); break;
      case Kind::Settle: Settle(); break;
      case Kind::Idle: break;
    }
  }

 private:
  void End(const std::string& line) {
    ended = true;
    Say(line);
    Application::Quit();
  }

  void OnSaved(const std::string& reason) {
    const SaveData& d = SaveManager::Data();
    lastSave = Now();
    // Keys arrive with the grants' own saves; any other save that brings keys (a cloud copy
    // applied) brings old ones, taken in silently.
    const char* what = reason == "purchase" ? "purchase" : reason == "redeem" ? "gift" : nullptr;
    for (const auto& key : d.grantedTransactions) {
      // The insert comes first on purpose: a key becomes known even when `what` is null, and only
      // then is the line skipped.
      if (!known.insert(key).second || !what) continue;
      Say(std::string("granted ") + what + " " + key + " " + State(d));
      if (CountsFor(what)) ++grants;
    }
    if (reason == "level_win") {
      // Takes the won level to be the one before the record's `level`, which fits a run that plays
      // the next unlocked level: a record at level 8 prints "granted level 7".
      Say("granted level " + std::to_string(d.level - 1) + " " + State(d));
      if (plan.kind == Kind::Play) ++grants;
    }
  }

  // A gift that lands during a purchase run is still printed, but does not bring the run closer to
  // its --drill-count.
  bool CountsFor(std::string_view what) const {
    return (plan.kind == Kind::Purchase && what == "purchase") || (plan.kind == Kind::GiftCode && what == "gift");
  }

  HomeScreen* Home() const { return App::I->CurrentAs<HomeScreen>(); }

  // Presses the first of the home screen's buttons that exists; the entry point itself (said
  // once) when the screen has none of them.
  void OpenFromHome(std::initializer_list<std::string_view> names, void (*open)()) {
    // Set before anything is tried, so a press and a miss both cost ten frames. Callers have
    // checked Home() first, which is why Current() can be used without a test.
    wait = 10;
    for (std::string_view name : names)
      if (Press(AppUtil::FindActive(App::I->Current()->GetNode(), name))) return;
    // The screen's entrance may hold its buttons back for a moment.
    if (++openTries < 100) return;
    // openTries is not reset, so once a hundred tries have missed, later calls open directly at
    // their first miss, while the note is still said only once.
    if (!noButtonSaid) Say("note no button " + std::string(*names.begin()) + " on the home screen: opened directly");
    noButtonSaid = true;
    open();
  }

  // Acts on whatever is on top: with no modal it opens the shop, any modal but the shop is backed
  // out of, and in the shop the chosen pack is pressed again and again. The grant itself shows up
  // later in OnSaved.
  void Purchase() {
    Modal* top = Modal::Top();
    if (!top) {
      if (!Home() || !PurchaseService::CanPurchase()) return;
      OpenFromHome({"Shop", "SHOP", "Wallet"}, [] { Modals::Shop(nullptr); });
      return;
    }
    if (top->GetNode()->name != "Modal Shop") {
      top->Back();
      wait = 10;
      return;
    }
    if (!PurchaseService::CanPurchase()) return;
    if (Press(AppUtil::FindActive(top->GetNode(), "BuyPack" + std::to_string(plan.pack)))) wait = 5;
  }

  // One code takes at least two visits: the first types it, a later one finds it in the field and
  // presses Claim. nextCode moves on only after that press and wraps by the modulo, so two codes
  // are used in the order 0, 1, 0, 1.
  void GiftCode() {
    GiftCodePanel* panel = GiftCodePanel::open;
    if (!panel) {
      if (Home() && !Modal::Top() && SdkAccount::IsReady) OpenFromHome({"GiftCode", "Gift"}, [] { Modals::GiftCode(); });
      return;
    }
    if (GiftCodeService::Busy() || plan.codes.empty()) return;
    InputField* field = panel->input.Get();
    Button* claim = panel->claim.Get();
    if (!field || !claim || !claim->IsInteractable()) return;
    const std::string& code = plan.codes[nextCode % plan.codes.size()];
    if (field->Text() != code) {
      // What a player does: clear the field, then type.
      if (!field->Text().empty()) field->SetText("");
      field->ActivateInputField();
      Input::QueueText(code);
      // Gives the queued text time to reach the field; a look taken too early would find a
      // mismatch and type the code again.
      wait = 2;
      return;
    }
    if (Press(claim->GetNode())) {
      ++nextCode;
      wait = 5;
    }
  }

  void Play() {
    if (App::AllCleared()) return End("done " + plan.kindName + " " + std::to_string(grants) + " (every level cleared)");
    // A non-zero value also keeps GameScreen::Win from opening the reward screen, so the finished
    // game stays current and the branch below starts the next level itself.
    GameScreen::TurboSteps = 24;
    GameScreen* game = App::I->CurrentAs<GameScreen>();
    if (!game || game->Finished) {
      if (Modal::Top()) {
        Modal::Top()->Back();
        wait = 5;
        return;
      }
      if (!Home() && !game) return;  // boot, or a screen on its way
      // Back here without a game, after asking for this same level, means that the start did not
      // take. One such return is tolerated and retried; the second in a row ends the run.
      if (!game && opened == App::Level() && ++failedStarts > 1)
        return End("stopped level " + std::to_string(opened) + " could not be opened");
      opened = App::Level();
      next = 0;
      App::I->StartLevel(opened, false);
      wait = 2;
      return;
    }
    failedStarts = 0;
    if (!game->Settled() || AutoPlay::BotStep(*game, next)) return;
    App::I->StartLevel(game->Level, false);  // no way on from here: start the level again
  }

  // On the home screen the window loses its focus and gets it back, as a player switching apps.
  void Focus() {
    if (!Home() || !SdkAccount::IsReady) return;
    const bool losing = !Application::IsPaused();
    Engine::NotifyPause(losing);
    if (!losing) Say("round focus " + std::to_string(++grants));
    wait = 5;
  }

  // Log out through the settings dialog's two presses; a round ends with the second press,
  // whatever the sign-out answered.
  void LogOut() {
    Modal* top = Modal::Top();
    if (!top) {
      // With no modal open the count starts over, so both presses have to fall within one opening
      // of the settings.
      logoutPresses = 0;
      if (Home() && SdkBootstrap::CanLogOut()) OpenFromHome({"SETTINGS"}, [] { Modals::Settings(); });
      return;
    }
    if (top->GetNode()->name != "Modal Settings") {
      top->Back();
      wait = 10;
      return;
    }
    if (!SdkBootstrap::CanLogOut() || !Press(AppUtil::FindActive(top->GetNode(), "Logout"))) return;
    wait = 5;
    if (++logoutPresses < 2) return;
    logoutPresses = 0;
    Say("round logout " + std::to_string(++grants));
  }

  // The start-up's recoveries (unfinished orders, stored receipts) land in saves shortly after
  // the account is ready: quit once the saves have been quiet for a while.
  void Settle() {
    if (!Home() || !SdkAccount::IsReady || PurchaseService::Busy() || GiftCodeService::Busy()) {
      // While something is still busy, the last save is treated as at most one second old. Once
      // all is idle, at least 1.5 more quiet seconds must pass to reach the 2.5 below.
      lastSave = std::max(lastSave, Now() - 1.0);
      return;
    }
    if (Now() - lastSave > 2.5) End("done settle " + std::to_string(grants));
  }

  std::set<std::string> known;
  unsigned long long savedToken = 0, replacedToken = 0, toastToken = 0;
  double began = 0, lastSave = 0;
  int grants = 0;
  int wait = 0;
  size_t nextCode = 0;
  size_t next = 0;
  int opened = 0;
  int failedStarts = 0;
  bool ended = false;
  bool noButtonSaid = false;
  int openTries = 0;
  int logoutPresses = 0;
};

// Empty pieces are dropped: "A,,B," gives A and B. When no comma is left, find returns npos and
// min turns it into the text's end, so the last code needs no comma after it.
std::vector<std::string> SplitCodes(const std::string& text) {
  std::vector<std::string> codes;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) codes.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return codes;
}

}  // namespace

std::string State(const SaveData& d) {
  // A record may hold fewer item slots than are printed; a missing one reads as 0.
  auto item = [&d](size_t slot) { return std::to_string(slot < d.items.size() ? d.items[slot] : 0); };
  return "coins=" + std::to_string(d.coins) + " hint=" + item(0) + " undo=" + item(1) +
         " level=" + std::to_string(d.level) + " ledger=" + std::to_string(d.grantedTransactions.size()) +
         " pendingPurchases=" + std::to_string(d.pendingPurchases.size()) +
         " pendingRedeems=" + std::to_string(d.pendingRedeems.size());
}

// `args` is replaced only after the whole list has been parsed, so a malformed value returns
// before that.
bool Install(Node* host, std::vector<std::string>& args, std::string& error) {
  Plan plan;
  bool wanted = false;
  std::string detail;  // the first --drill-... option seen
  std::vector<std::string> others;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (detail.empty() && arg.rfind("--drill-", 0) == 0) detail = arg;
    auto number = [&](int& out, int low, int high, const char* what) {
      return AppUtil::TakeNumber(args, i, out, low, high, what, error);
    };
    if (arg == "--drill") {
      static const std::pair<const char*, Kind> kinds[] = {{"purchase", Kind::Purchase}, {"giftcode", Kind::GiftCode},
                                                          {"play", Kind::Play},         {"focus", Kind::Focus},
                                                          {"logout", Kind::LogOut},     {"settle", Kind::Settle},
                                                          {"idle", Kind::Idle}};
      const std::string value = hasValue ? args[i + 1] : "";
      bool known = false;
      for (const auto& [name, kind] : kinds)
        if (value == name) {
          plan.kind = kind;
          plan.kindName = name;
          known = true;
        }
      if (!known) {
        error = "--drill needs one of purchase, giftcode, play, focus, logout, settle, idle";
        return false;
      }
      wanted = true;
      ++i;
    } else if (arg == "--drill-count") {
      if (!number(plan.count, 0, 1000000, "a number of grants from 0 (no limit) to 1000000")) return false;
    } else if (arg == "--drill-pack") {
      if (!number(plan.pack, 0, 8, "a pack of the shop from 0 to 8")) return false;
    } else if (arg == "--drill-seconds") {
      int s = 0;
      if (!number(s, 1, 86400, "a number of seconds from 1 to 86400")) return false;
      plan.seconds = s;
    } else if (arg == "--drill-codes") {
      plan.codes = hasValue ? SplitCodes(args[i + 1]) : std::vector<std::string>{};
      if (plan.codes.empty()) {
        error = "--drill-codes needs codes separated by commas";
        return false;
      }
      ++i;
    } else {
      others.push_back(arg);
    }
  }
  args = std::move(others);
  // A --drill-... option without --drill itself is an error, while no drill option at all is a
  // success that attaches nothing.
  if (!wanted) {
    if (!detail.empty()) error = detail + " needs --drill KIND";
    return detail.empty();
  }
  if (!host) {
    error = "--drill needs the game to be running";
    return false;
  }
  host->AddComponent<DrillRun>()->plan = plan;
  return true;
}

}  // namespace Drill
