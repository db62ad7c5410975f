#include "app/Drill.h"

namespace Drill {

bool Install(Node*, std::vector<std::string>&, std::string&) { return true; }

}  // namespace Drill
