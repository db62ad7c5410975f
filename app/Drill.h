#pragma once
// Scripted stress runs of the real game for the resilience checks (kill it mid-run, restart,
// compare). Command line: --drill KIND.
#include <string>
#include <vector>

class Node;

namespace Drill {
// Takes its options out of the program's own arguments, leaving the rest; false with an error
// text on a malformed value.
bool Install(Node* host, std::vector<std::string>& args, std::string& error);
}
