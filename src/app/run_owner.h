// Whose run the window shows.
//
//   Player     the player's hands; its frames are taken down as a replay, and its
//              end raises the record in "settings.txt" and saves the replays
//   Autopilot  the game plays itself (--autopilot); it keeps a record of its own
//              and never touches the player's files
//   Replay     a saved run watched again (--replay, --timedemo); after its last
//              frame the world goes on with no input until R
#pragma once

enum class RunOwner { Player, Autopilot, Replay };
