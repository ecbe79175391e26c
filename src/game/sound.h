// The sounds of the game, by name. The simulation and the composition only
// name them in what they emit (tick events, frame cues); the app plays them
// (app/audio.h).
#pragma once

enum class Sound { WalkerHit1, WalkerHit2, HitShield, Gunshot, Lose, Music };
