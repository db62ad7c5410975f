#pragma once
// The screenshot tour: a PNG of every screen and dialog of the real game, each at the phone and
// tablet shapes of Aspects, into one folder with names like "09x16_home.png".
//   --tour DIR   the whole tour: the binary runs itself once per shape (the canvas is fixed at
//                start-up), headless, on a fresh save of its own, through SDL's offscreen driver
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
  };
  static const std::vector<Aspect>& Aspects();

  struct Plan {
    std::string dir;     // --tour DIR
    std::string aspect;  // --tour-aspect NAME: one shape only (the child runs)
    bool half = false;   // --tour-half: pictures at half the size (for the docs)
  };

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
