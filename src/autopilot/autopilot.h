// Autopilot: plays the game from what is on the screen, by moving the mouse.
// No SDL, GL or files. Every second frame it tries short aim plans on a copy
// of the world near the player, with the game's own tick, and keeps the one
// that stays alive longest, then gets furthest right with room to spare. Its
// only output is the mouse motion a hand would make, in pixels.
//
// What it reads: positions and velocities of the player, bullets, ghosts and
// walkers, the aim and the grid (shared, never written). What it never reads
// nor steps: the game's random generator (the look-ahead's ticks draw from
// generators of their own, seeded from the autopilot's) and, in person mode,
// the ghosts' fire timers. A person watches the ghosts instead: a bullet that
// leaves a ghost says it has just fired, so the next shot is due after about
// a reload; a ghost not yet seen firing gets a guess from the autopilot's own
// generator. A person also sees the world 100 ms late and moves the mouse at
// most 40 pixels a frame.
//
//   Autopilot pilot = {};
//   autopilot_start(pilot, person, seed);
//   each frame that runs ticks:  autopilot_frame(pilot, world, ticks, h, dx, dy);
//   autopilot_free(pilot);       // also before the world it watched is released
#pragma once

#include <cstdint>
#include <vector>

#include "game/sim.h"
#include "game/world.h"

const int32_t PLAN_STEPS = 6;
// Seconds each step of a plan holds its aim: 2.75 s of look-ahead in all.
const float PLAN_STEP_SECONDS[PLAN_STEPS] = {0.1f, 0.15f, 0.25f, 0.5f, 0.75f, 1.0f};
const int32_t PERSON_MAX_PIXELS = 40;   // mouse pixels per frame a person's hand moves at most
const int32_t PERSON_DELAY_FRAMES = 6;  // 100 ms at 60 fps: how late a person sees the world

// Aim directions in radians (0 right, pi/2 down), held for PLAN_STEP_SECONDS.
struct AimPlan {
  float angle[PLAN_STEPS];
};

// One frame as the autopilot saw it and what its hand did in it.
struct SeenFrame {
  World view;  // a copy of the world near the player; the grid is borrowed
  int32_t ticks;
  float h;
  int32_t mouseDx, mouseDy;
};

struct Autopilot {
  bool person;                  // limited like a person (see above)
  Rng rng;                      // the autopilot's own generator
  AimPlan best;                 // the plan being followed
  float planClock;              // game seconds since `best` was chosen
  int32_t frameCount;           // frames with ticks seen so far
  std::vector<SeenFrame> seen;  // person mode: the last frames, oldest first
  std::vector<float> dueIn;     // person mode, per ghost of the world: timer left as watched, NAN before a shot was seen
  World now;                    // the state the plans start from (scratch)
  World trial;                  // the copy a plan is tried on (scratch)
  World other;                  // `now` with the ghosts' shots a little moved (scratch)
  TickEvents events;            // what the look-ahead's ticks ask for, thrown away (scratch)
};

void autopilot_start(Autopilot& pilot, bool person, uint32_t seed);

// Frees the copies. The grid is the watched world's and is left alone.
void autopilot_free(Autopilot& pilot);

// The mouse motion for the frame about to run `ticks` ticks of h game
// seconds, decided from `world` as it is at the start of that frame.
void autopilot_frame(Autopilot& pilot, const World& world, int32_t ticks, float h, int32_t& mouseDx, int32_t& mouseDy);

// The hand: the motion that brings the aim toward `angle` in one frame (at
// most PERSON_MAX_PIXELS long when `person`).
void hand_motion(Vec2 aim, float angle, bool person, int32_t& mouseDx, int32_t& mouseDy);
