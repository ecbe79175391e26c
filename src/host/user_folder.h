// The player's data folder as the windowing library knows it: on Linux
// "$XDG_DATA_HOME/ostrel/", by default "~/.local/share/ostrel/"; on Windows
// "%APPDATA%\ostrel\".
#pragma once

#include <string>

// The folder ending in its separator ('/', '\' on Windows), created when missing; "" when there is none
// (no home folder, or it cannot be created).
std::string user_data_folder();
