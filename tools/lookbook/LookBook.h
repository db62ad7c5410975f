#pragma once
// The look book: contact sheets of the generated interface, rendered through the real kit on the
// headless engine and SDL's offscreen driver, and the synthesised sounds as WAV files, for the
// developers' eyes and ears.

#include <filesystem>
#include <string>
#include <vector>

namespace LookBook {

// The sheets written, in order (file names without the folder).
std::vector<std::string> SheetNames();
// Writes every sheet (PNG) and every registered sound plus the music (44100 Hz mono WAV, named
// after the sound) into `dir`, creating it. False with the reason in `error`; the files written
// before a failure stay.
bool Write(const std::filesystem::path& dir, std::string& error);

}  // namespace LookBook
