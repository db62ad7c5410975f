#pragma once
// The window's size and full-screen flag between runs of the game: "window.txt" in the data
// directory, three lines "width W", "height H", "fullscreen 0|1" (the size is the last windowed
// size, in window points, also while full screen). Written crash-safely (AtomicFile) once a
// change has settled for SettleSeconds and at quit; read at start when no --window is given. A
// broken or absurd file is ignored with a "[Window] " warning and the default size is used.
// The window loop only: headless runs neither read nor write it.

#include <filesystem>
#include <optional>
#include <string>

struct WindowState {
  int width = 0, height = 0;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

class WindowMemory {
 public:
  static constexpr const char* FileName = "window.txt";
  // A remembered side outside this range is absurd.
  static constexpr int MinSide = 160;
  static constexpr int MaxSide = 16384;
  static constexpr double SettleSeconds = 0.5;

  static std::filesystem::path FilePath();
  // False with an error text on anything but the three known keys with sane values (each at
  // most once; width and height required, fullscreen 0 by default).
  static bool Parse(const std::string& text, WindowState& out, std::string& error);
  static std::string Format(const WindowState& state);
  // The remembered state; nullopt when there is none or it is unusable (logged).
  static std::optional<WindowState> Load();
  // False (logged as an error) when the file cannot be written.
  static bool Save(const WindowState& state);

  // The tracker the window loop feeds. `initial` is what the window started with; nothing is
  // written until the state differs from it (or from the last write).
  explicit WindowMemory(const WindowState& initial) : written(initial), latest(initial) {}
  // The window now shows `state` (at `now` seconds on any steady clock).
  void Note(const WindowState& state, double now);
  // Writes a change that has settled; true when it wrote.
  bool Tick(double now);
  // Writes any unwritten change (quit).
  void Flush();
  const WindowState& Latest() const { return latest; }

 private:
  WindowState written, latest;
  double changedAt = 0;
};
