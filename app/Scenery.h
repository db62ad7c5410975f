#pragma once
// The castle backdrop behind the boot, home, map, story and reward screens: the art picture "bg"
// (or "bg_home" on the home screens) covering the screen, else a drawn night sky with the moon's
// glow high on the right and a candle's glow rising from the bottom; over either, a slow drizzle
// of glowing motes.
class Node;

namespace Scenery {

// Adds the backdrop to `rt` as its first children, behind whatever the screen builds:
// "Background" (and, away from home, the "Veil" that dims it) or "Sky", "Moon" and "Candle";
// then "Ambient". Returns the "Ambient" node; null without a node.
Node* Build(Node* rt, bool home);

}  // namespace Scenery
