#pragma once
// The screenshot tour: a PNG of every screen and dialog of the real game, each at the phone and
// tablet shapes of Aspects, into one folder with names like "09x16_home.png".
//   --tour DIR   the whole tour: the binary runs itself once per shape (each as it starts on
//                such a device), headless, on a fresh save of its own, through SDL's offscreen
//                driver; with --safe-inset every shape without a notch of its own gets that one
// The tour drives the game into each state the way play would reach it (a prepared save record,
// a level chosen for its sealed jar, a move budget cut short), waits for the screen's entrance
// to finish, then takes the picture.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

class Node;
struct LaunchOptions;

class Tour : public Component {
 public:
  struct Aspect {
    const char* name;  // file name prefix
    int width, height;
    float insetBottom = 0, insetTop = 0;  // a phone's home bar and notch, in pixels
  };
  // Phones and a tablet, notched phones, and a landscape desktop window.
  static const std::vector<Aspect>& Aspects();
  static const Aspect* Find(const std::string& name);

  struct Plan {
    std::string dir;     // --tour DIR
    std::string aspect;  // --tour-aspect NAME: one shape only (the child runs)
    bool half = false;   // --tour-half: pictures at half the size (for the docs)
  };

  // The arguments of the run that pictures one shape: the shape's window and its insets, or the
  // --safe-inset given to the whole tour (then only the shapes without insets of their own run).
  // Empty when the shape does not run. The window size is the fourth.
  static std::vector<std::string> ShapeArgs(const std::string& exe, const Plan& plan, const LaunchOptions& options,
                                            const Aspect& aspect);
  // The pictures' file name prefix for this run's shape: its name, and the safe-area insets now
  // when they are not the shape's own ("09x16_inset0-90-0-60").
  std::string Prefix() const;

  // An RGBA picture (rows top first) at half its width and height, each pixel the mean of four.
  static std::vector<uint8_t> Halve(const std::vector<uint8_t>& rgba, int& width, int& height);

  // Takes --tour, --tour-half and --tour-aspect out of the arguments; false with an error text.
  static bool Parse(std::vector<std::string>& args, Plan& plan, std::string& error);
  // Runs the binary `self` once per shape; returns 0 when every picture was written.
  static int RunAll(const std::string& self, const Plan& plan, const LaunchOptions& options);
  // Adds the component for one shape's run when the plan names one.
  static Tour* Add(Node* host, const Plan& plan);
  static std::string Usage();

  // Writes a PNG of the current frame; set by the binary.
  static inline std::function<bool(const std::string& path, std::string& error)> Capture;
  // 0 when every picture of this run was written, else 1.
  static int Result();

  Plan plan;

  void Start() override;
  void Update() override;

 private:
  struct Stop {
    std::string name;
    std::function<void()> enter;  // drives the game into the state
    std::function<bool()> ready;  // the state is there (empty: at once)
    int settle = 45;              // frames for the entrance to finish
  };
  void Build();
  void Take(const std::string& name);

  std::vector<Stop> stops;
  size_t at = 0;
  int phase = 0;  // 0 enter, 1 waiting for ready, 2 settling
  int frames = 0;
  int retries = 0;
  static inline int failures = 0;
};
