// The one call that starts a sound. The audio module installs the player that
// makes it heard (tests install a recorder); with none installed a play does
// nothing. Only the app plays sounds: the simulation and the composition name
// them in what they emit (tick_events_play.h turns that into plays).
#pragma once

#include "game/sound.h"

void play_sound(Sound sound, float volume);

using SoundPlayer = void (*)(Sound sound, float volume);
void set_sound_player(SoundPlayer player);
