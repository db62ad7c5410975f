#pragma once
// Base of the screen components the controller shows one at a time ("Boot", "Home", "Map",
// "Story", "Game", "Reward"). Each builds its own interface under its full-canvas node.
#include "engine/Component.h"

class AppScreen : public Component {};
