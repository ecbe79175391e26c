// The sounds of the game, by name. The simulation and the composition only
// name them in what they emit (tick events, frame cues); the app plays them
// through the host (host/sound_player.h, host/audio.h).
#pragma once

enum class Sound { WalkerHit1, WalkerHit2, HitShield, Gunshot, Lose, Music };
