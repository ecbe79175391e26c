// Sounds the game plays, and the one call that starts them. The simulation
// calls play_sound; the audio module installs the player that makes it heard
// (tests install a recorder). With no player installed a play does nothing.
#pragma once

enum class Sound { WalkerHit1, WalkerHit2, HitShield, Gunshot, Lose, Music };

void play_sound(Sound sound, float volume);

using SoundPlayer = void (*)(Sound sound, float volume);
void set_sound_player(SoundPlayer player);
