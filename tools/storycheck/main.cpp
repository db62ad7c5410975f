/*
 * Binds the checker to the process's arguments, console streams and exit status.
 */
#include <iostream>

#include "tools/storycheck/StoryCheck.h"

int main(int argc, char** argv) { return StoryCheck::Main(argc, argv, std::cout, std::cerr); }
