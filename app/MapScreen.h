#pragma once
// The castle map: the 50 levels, the riddle doors and the journal.
#include <string>

#include "app/AppScreen.h"
#include "engine/Object.h"

class Label;
class Node;

class MapScreen : public AppScreen {
 public:
  void Start() override;
};
