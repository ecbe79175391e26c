/*
 * Keeps the one installed sound player and forwards each play to it.
 */
#include "host/sound_player.h"

static SoundPlayer soundPlayer;

void play_sound(Sound sound, float volume) {
  // With no player installed, the play is dropped.
  if (soundPlayer) soundPlayer(sound, volume);
}

void set_sound_player(SoundPlayer player) { soundPlayer = player; }
