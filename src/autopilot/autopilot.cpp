#include "autopilot/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/stick_aim.h"
#include "game/ghost_fire.h"
#include "game/measures.h"
#include "game/sim.h"

static const float handRadius = 3;            // units from the player the hand keeps the cursor
static const float ghostNear = 170;           // units in x: ghost range (100) plus 2.75 s of fast flight
static const float walkerNear = 90;           // units in x: walker notice range plus the same flight
static const int32_t ticksPerFrame = 4;       // look-ahead frames: the hand moves every 4th tick
static const float progressCap = 20;          // units/s of rightward progress that still count
static const float rockMargin = 1.5f;         // units around the player box that count as close to rock
static const float spentBulletDistance = 30;  // units
static const float pi = 3.14159265f;
static const int32_t secondLooks = 6;         // plans tried again in a second future

static uint32_t own_step(Autopilot& pilot) { return random_step(pilot.rng); }
static float own_unit(Autopilot& pilot) { return random_unit(pilot.rng); }

// Bullets far off and drawing away from the player cannot touch it again
// within the look-ahead, but cost most of its time: the copy lets them go.
static void drop_spent_bullets(World& w) {
  uint32_t i = 0;
  while (i < w.bullets.len) {
    Vec2 toPlayer = w.pos - w.bullets[i].pos;
    bool receding = dot(w.bullets[i].vel - w.vel, toPlayer) < 0;
    if (dot(toPlayer, toPlayer) > spentBulletDistance * spentBulletDistance && receding)
      list_remove(w.bullets, i);
    else
      i++;
  }
}

// Person mode: what watching the frame tells of the ghosts' next shots. A
// bullet just out of a ghost (no further than one frame of flight, heading
// away from it) says the ghost has fired: its next shot is a reload away.
static void watch_ghosts(Autopilot& pilot, const World& world, int32_t ticks, float h) {
  if (pilot.dueIn.size() != world.ghosts.len) pilot.dueIn.assign(world.ghosts.len, NAN);
  float fresh = GHOST_MUZZLE_OFFSET + GHOST_BULLET_SPEED * float(ticks) * h + 0.25f;
  for (uint32_t i = 0; i < world.ghosts.len; i++) {
    const Ghost& g = world.ghosts[i];
    if (std::fabs(g.pos.x - world.pos.x) > GHOST_RANGE) continue;
    for (const Bullet& b : world.bullets) {
      Vec2 out = b.pos - g.pos;
      if (dot(out, out) < fresh * fresh && dot(out, b.vel) > 0) {
        pilot.dueIn[i] = GHOST_RELOAD_MAX - 0.5f * GHOST_RELOAD_SPREAD;  // the mean reload
        break;
      }
    }
  }
}

// Every count runs down over the frame as the ghost's reload does at the
// player's distance from it.
static void count_down(Autopilot& pilot, const World& world, int32_t ticks, float h) {
  for (uint32_t i = 0; i < pilot.dueIn.size(); i++) {
    if (std::isnan(pilot.dueIn[i])) continue;
    float d = length(world.ghosts[i].pos - world.pos);
    if (d <= GHOST_RANGE) pilot.dueIn[i] -= float(ticks) * h / ghost_reload_slowness(d);
  }
}

// The part of the world that can matter in the next few seconds. In person
// mode the fire timers are not visible: a watched ghost's count, give or take
// the spread of a reload, or a guess.
static void copy_near(Autopilot& pilot, const World& from, World& to) {
  copy_world_without_lists(from, to);
  for (uint32_t i = 0; i < from.ghosts.len; i++) {
    const Ghost& g = from.ghosts[i];
    if (std::fabs(g.pos.x - from.pos.x) > ghostNear) continue;
    Ghost copy = g;
    if (pilot.person) {
      float due = i < pilot.dueIn.size() ? pilot.dueIn[i] : NAN;
      if (std::isnan(due))
        copy.fireTimer = GHOST_RELOAD_MAX * own_unit(pilot);
      else
        copy.fireTimer = std::fmax(due + (own_unit(pilot) - 0.5f) * GHOST_RELOAD_SPREAD, 0.1f * own_unit(pilot));
    }
    list_add(to.ghosts, copy);
  }
  for (const Walker& w : from.walkers)
    if (std::fabs(w.pos.x - from.pos.x) < walkerNear) list_add(to.walkers, w);
  list_copy(to.bullets, from.bullets);
  drop_spent_bullets(to);
}

// The one place the look-ahead runs the game's tick, on a copy of the world
// with a generator of its own. What the tick asks of the world outside
// (sounds, shake) is the copy's own and is thrown away; the debug camera is
// never on in a copy.
static void look_ahead_tick(Autopilot& pilot, World& world, Rng& rng, int32_t mouseDx, int32_t mouseDy, float h) {
  pilot.events.len = 0;  // reused: once grown, the ticks do not allocate
  TickInput input = {};
  input.mouseDx = mouseDx;
  input.mouseDy = mouseDy;
  bool debugCamera = false;
  run_tick(world, rng, debugCamera, input, h, pilot.events);
}

void hand_motion(Vec2 aim, float angle, bool person, int32_t& mouseDx, int32_t& mouseDy) {
  float x = (handRadius * std::cos(angle) - aim.x) / MOUSE_SENSITIVITY;
  float y = (handRadius * std::sin(angle) - aim.y) / MOUSE_SENSITIVITY;
  float len = std::sqrt(x * x + y * y);
  if (person && len > float(PERSON_MAX_PIXELS)) {
    x *= float(PERSON_MAX_PIXELS) / len;
    y *= float(PERSON_MAX_PIXELS) / len;
  }
  // Toward zero, so a limited motion never grows past the limit.
  mouseDx = int32_t(x);
  mouseDy = int32_t(y);
}

static bool player_box_near_rock(const World& w, float margin) {
  const Vec2 half = PLAYER_HALF_SIZE;
  return box_hits_ground(w.grid, w.pos.x - half.x - margin, w.pos.y - half.y - margin, 2 * half.x + 2 * margin,
                         2 * half.y + 2 * margin);
}

// Seconds the player could fall freely from here before touching rock (at most 2).
static float free_flight(const World& w) {
  for (int32_t k = 1; k <= 30; k++) {
    float t = float(k) * (2.0f / 30);
    float x = w.pos.x + w.vel.x * t;
    float y = w.pos.y + w.vel.y * t + 0.5f * GRAVITY * t * t;
    const Vec2 half = PLAYER_HALF_SIZE;
    if (box_hits_ground(w.grid, x - half.x, y - half.y, 2 * half.x, 2 * half.y)) return t;
  }
  return 2;
}

// How good a plan is from `start`, in the future that `rng` (a copy) draws. A
// plan that dies scores below every plan that lives, and among the dying the
// later death wins.
static float try_plan(Autopilot& pilot, const World& start, const AimPlan& plan, float h, Rng rng) {
  copy_world(start, pilot.trial);
  World& w = pilot.trial;
  float startX = w.pos.x;
  int32_t tick = 0, checks = 0, close = 0;
  for (int32_t s = 0; s < PLAN_STEPS; s++) {
    int32_t n = int32_t(PLAN_STEP_SECONDS[s] / h + 0.5f);
    for (int32_t i = 0; i < n; i++, tick++) {
      int32_t dx = 0, dy = 0;
      if (pilot.stick) {
        StickMotion m = stick_tick_motion(w.aim, {std::cos(plan.angle[s]), std::sin(plan.angle[s])});
        dx = m.dx;
        dy = m.dy;
      } else if (tick % ticksPerFrame == 0) {
        hand_motion(w.aim, plan.angle[s], pilot.person, dx, dy);
      }
      look_ahead_tick(pilot, w, rng, dx, dy, h);
      if (w.dead) return -1e6f + float(tick);
      if (tick % 8 == 0) {
        drop_spent_bullets(w);
        checks++;
        if (player_box_near_rock(w, rockMargin)) close++;
      }
    }
  }
  float seconds = float(tick) * h;
  float progress = std::fmin(w.pos.x - startX, progressCap * seconds);
  return progress + 10 * free_flight(w) - 15 * float(close) / float(checks > 0 ? checks : 1);
}

static AimPlan held_plan(float angle) {
  AimPlan plan;
  for (float& a : plan.angle) a = angle;
  return plan;
}

// A random change of the best plan: one step anew, the tail turned, or the tail anew.
static AimPlan edited_plan(Autopilot& pilot, const AimPlan& best, int32_t kind) {
  AimPlan plan = best;
  int32_t from = int32_t(own_step(pilot) >> 8) % PLAN_STEPS;
  if (kind == 0) {
    plan.angle[from] = 2 * pi * own_unit(pilot);
  } else if (kind == 1) {
    float turn = (own_unit(pilot) - 0.5f) * 1.6f;
    for (int32_t s = from; s < PLAN_STEPS; s++) plan.angle[s] += turn;
  } else {
    float angle = 2 * pi * own_unit(pilot);
    for (int32_t s = from; s < PLAN_STEPS; s++) plan.angle[s] = angle;
  }
  return plan;
}

static void choose_plan(Autopilot& pilot, float h) {
  // Every plan meets the same future: its ghosts draw from a copy of one
  // generator seeded from the autopilot's.
  const Rng future = {own_step(pilot)};

  AimPlan candidates[2 + 12 + 24];
  int32_t count = 0;
  candidates[count++] = pilot.best;
  candidates[count++] = held_plan(std::atan2(pilot.now.aim.y, pilot.now.aim.x));
  for (int32_t i = 0; i < 12; i++) candidates[count++] = held_plan(float(i) * (pi / 6));
  for (int32_t i = 0; i < 24; i++) candidates[count++] = edited_plan(pilot, pilot.best, i % 3);

  float scores[sizeof candidates / sizeof candidates[0]];
  for (int32_t i = 0; i < count; i++) scores[i] = try_plan(pilot, pilot.now, candidates[i], h, future);

  // The few best are tried again in a second future, with other reload draws
  // and, for a person, the guessed shots a little earlier or later: a plan
  // that only works if the guess was right is a gamble. Each keeps its worse score.
  int32_t order[sizeof candidates / sizeof candidates[0]];
  for (int32_t i = 0; i < count; i++) order[i] = i;
  std::partial_sort(order, order + secondLooks, order + count,
                    [&](int32_t a, int32_t b) { return scores[a] > scores[b]; });
  copy_world(pilot.now, pilot.other);
  if (pilot.person)
    for (Ghost& g : pilot.other.ghosts) g.fireTimer = std::fmax(g.fireTimer + (own_unit(pilot) - 0.5f) * 0.4f, 0.0f);
  const Rng otherFuture = {own_step(pilot)};
  float bestScore = -INFINITY;
  int32_t bestIndex = order[0];
  for (int32_t k = 0; k < secondLooks; k++) {
    float score = std::fmin(scores[order[k]], try_plan(pilot, pilot.other, candidates[order[k]], h, otherFuture));
    if (score > bestScore) {
      bestScore = score;
      bestIndex = order[k];
    }
  }
  pilot.best = candidates[bestIndex];
  pilot.planClock = 0;
}

static float plan_angle(const AimPlan& plan, float clock) {
  for (int32_t s = 0; s < PLAN_STEPS; s++) {
    if (clock < PLAN_STEP_SECONDS[s]) return plan.angle[s];
    clock -= PLAN_STEP_SECONDS[s];
  }
  return plan.angle[PLAN_STEPS - 1];
}

void autopilot_start(Autopilot& pilot, bool person, uint32_t seed) {
  // `stick` is the caller's choice of hand and outlives a restart.
  autopilot_free(pilot);
  pilot.person = person;
  pilot.rng = {seed};
  pilot.best = held_plan(pi / 2);
  if (person) pilot.seen.resize(PERSON_DELAY_FRAMES);
}

void autopilot_free(Autopilot& pilot) {
  for (SeenFrame& frame : pilot.seen) release_world(frame.view);
  pilot.seen.clear();
  pilot.dueIn.clear();
  release_world(pilot.now);
  release_world(pilot.trial);
  release_world(pilot.other);
  list_free(pilot.events);
  pilot.best = {};
  pilot.planClock = 0;
  pilot.frameCount = 0;
}

// Person mode: the world as it was PERSON_DELAY_FRAMES frames ago, carried
// forward by what the hand has done since. Returns false until that many
// frames have been seen.
static bool predict_now(Autopilot& pilot) {
  if (pilot.frameCount < PERSON_DELAY_FRAMES) return false;
  int32_t oldest = pilot.frameCount % PERSON_DELAY_FRAMES;
  copy_world(pilot.seen[oldest].view, pilot.now);
  Rng rng = {own_step(pilot)};
  for (int32_t k = 0; k < PERSON_DELAY_FRAMES; k++) {
    const SeenFrame& frame = pilot.seen[(oldest + k) % PERSON_DELAY_FRAMES];
    for (int32_t i = 0; i < frame.ticks; i++) {
      StickMotion m = {i == 0 ? frame.mouseDx : 0, i == 0 ? frame.mouseDy : 0};
      if (pilot.stick) m = stick_tick_motion(pilot.now.aim, frame.stick);
      look_ahead_tick(pilot, pilot.now, rng, m.dx, m.dy, frame.h);
    }
  }
  return true;
}

void autopilot_frame(Autopilot& pilot, const World& world, int32_t ticks, float h, int32_t& mouseDx, int32_t& mouseDy) {
  mouseDx = mouseDy = 0;
  pilot.heldStick = {0, 0};
  if (ticks <= 0 || !(h > 0) || world.dead) return;
  if (pilot.frameCount % 2 == 0) {
    bool ready = true;
    if (pilot.person)
      ready = predict_now(pilot);
    else
      copy_near(pilot, world, pilot.now);
    if (ready) choose_plan(pilot, h);
  }
  // The hand moves the cursor it sees: the aim is only ever what the mouse made it.
  float angle = plan_angle(pilot.best, pilot.planClock);
  if (pilot.stick)
    pilot.heldStick = {std::cos(angle), std::sin(angle)};
  else
    hand_motion(world.aim, angle, pilot.person, mouseDx, mouseDy);
  if (pilot.person) {
    watch_ghosts(pilot, world, ticks, h);
    SeenFrame& frame = pilot.seen[pilot.frameCount % PERSON_DELAY_FRAMES];
    copy_near(pilot, world, frame.view);
    frame.ticks = ticks;
    frame.h = h;
    frame.mouseDx = mouseDx;
    frame.mouseDy = mouseDy;
    frame.stick = pilot.heldStick;
    count_down(pilot, world, ticks, h);
  }
  pilot.planClock += float(ticks) * h;
  pilot.frameCount++;
}
