// The folders the windowing library knows: the player's data folder (on Linux
// "$XDG_DATA_HOME/ostrel/", by default "~/.local/share/ostrel/"; on Windows
// "%APPDATA%\ostrel\") and the folder the game's executable is in.
#pragma once

#include <string>

// The folder ending in its separator ('/', '\' on Windows), created when missing; "" when there is none
// (no home folder, or it cannot be created).
std::string user_data_folder();

// The folder holding the running executable, ending in its separator; "" when
// the library cannot tell.
std::string program_folder();
