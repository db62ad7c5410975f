#pragma once
// Automatic play for bots and screenshots: once the home screen is up it opens a chosen level
// (without its story scenes) and, as a bot, plays the level's stored solution move by move
// whenever the sand has settled. Command line: --play N opens level N; --bot also plays it.
#include <string>
#include <vector>

#include "engine/Component.h"

class AutoPlay : public Component {
 public:
  int level = 0;
  bool bot = false;
  // Takes --play N and --bot out of the program's own arguments, leaving the rest; adds the
  // component to `host` when one is given. False with an error text on a malformed value.
  static bool Install(Node* host, std::vector<std::string>& args, std::string& error);
  void Update() override;

 private:
  bool started = false;
  size_t next = 0;
};
