#pragma once
// Scripted stress runs of the real game for the resilience checks (kill it mid-run, restart,
// compare). Command line: --drill KIND, with KIND one of
//   purchase  open the shop and buy one coin pack after another through its buttons
//   giftcode  open the gift-code panel, type a code, press claim, again and again
//   play      play the next unlocked level with the bot, then the next, ...
//   focus     on the home screen lose the window's focus and get it back, again and again
//   logout    on the home screen open the settings and press "Log out" twice, again and again
//   settle    wait on the home screen until the start-up's recoveries have been written, then quit
//   idle      reach the home screen and stay there (with --frames or --drill-seconds)
// and --drill-count N (stop after N grants, or N rounds for focus and logout; 0, the default,
// runs until killed), --drill-pack I
// (the shop's pack to buy, from 0), --drill-codes A,B (the codes to type, in turn) and
// --drill-seconds S (quit after S seconds of real time).
//
// Standard output, one line each, flushed at once, for a checker that may kill the game at any
// moment:
//   DRILL loaded <state>                  the save as loaded at start-up
//   DRILL granted purchase|gift <key> <state>
//                                          a transaction key reached the ledger, printed only
//                                          after the save that holds it has been written
//   DRILL granted level <n> <state>        a won level, after its save
//   DRILL toast <key> <text>               every toast
//   DRILL round focus|logout <n>           a focus round trip, or the second press of a log-out
//   DRILL done <kind> <count> | DRILL stopped <reason>
// where <state> is "coins=C hint=H undo=U level=L ledger=N pendingPurchases=P pendingRedeems=R".
#include <string>
#include <vector>

class Node;
struct SaveData;

namespace Drill {
// Takes its options out of the program's own arguments, leaving the rest; false with an error
// text on a malformed value.
bool Install(Node* host, std::vector<std::string>& args, std::string& error);

// The "<state>" text of a record.
std::string State(const SaveData& data);
}
