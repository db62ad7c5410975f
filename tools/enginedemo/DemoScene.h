#pragma once
// The engine demo scene: nine-sliced panels at several multipliers, filled images, rotated and
// scaled images, a point-filtered 90 x 90 texture scaled up, a clipped scroll list, a rounded
// mask, labels with
// outline, shadow, gradient, wrap, auto-size, ellipsis and rich text, a button with press
// feedback and a click sound, and a looping tween sequence. Built on a 1080 x 1920 canvas.

class Node;

namespace DemoScene {
// Builds the scene under a new canvas root; returns the canvas node.
Node* Build();
}
