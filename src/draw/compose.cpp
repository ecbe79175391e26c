/*
 * Paints one frame back to front: the camera offset, the tile grid, the faint shadow run, the
 * player with cursor and shield, ghosts, walkers and bullets, and the hit boxes on request. Then
 * come the screen-fixed panel, the intro, the game-over screen, the frame rate and the markers.
 * The shake is passed in by reference and shared across frames: the panel decays it, and an intro
 * line or the music start sets it to 10. Because the camera offset is taken before either step, a
 * cue's shake shows from the next frame. load_sprites must have filled the sprites first.
 */
#include "draw/compose.h"
#include "draw/game_over_layout.h"
#include "draw/tile_grid_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/frame_clock.h"
#include "frame/frame_step.h"
#include "game/measures.h"
#include "game/shield.h"

static const uint32_t WHITE = 0xFFFFFFFF;
static const uint32_t BLACK = 0xFF000000;
static const int32_t SHADOW_OPACITY = 90;           // of 256: the shadow's figure, faint behind the player's
static const uint32_t BULLET_RIM = 0xFF0000FF;      // red
static const uint32_t BULLET_CORE = 0xFF00007F;     // dark red
static const float INTRO_LINE_PERIOD = 1.4285715f;  // seconds between intro lines (1 / 0.7)

// Rounds to the nearest integer, halves away from zero.
static int32_t nearest(float v) { return int32_t(std::lround(v)); }

// Every glyph is the same width, so a one-line text is the glyph width times its length.
static int32_t text_width(const GlyphFont& font, const char* text) { return font.glyphWidth * int32_t(strlen(text)); }

// The && chain stops at the first load that fails, and the sheets are cut only after every file is
// read.
bool load_sprites(Sprites& sprites, Fault& fault) {
  sprites = {};
  Image tiles = {}, walk = {}, attack = {};
  bool loaded = load_image("res/player-placeholder.png", sprites.player, fault) &&
                load_image("res/cursor.png", sprites.cursor, fault) &&
                load_image("res/ghost.png", sprites.ghost, fault) &&
                load_image("res/groundilesheet.png", tiles, fault) && load_image("res/walker.png", walk, fault) &&
                load_image("res/walker-attack.png", attack, fault) &&
                load_glyph_font("res/font-16-white.png", sprites.font, fault);
  if (!loaded) return false;
  sprites.tiles = make_tileset(tiles, 16, 16);
  sprites.walkerWalk = make_tileset(walk, 16, 32);
  sprites.walkerAttack = make_tileset(attack, 48, 48);
  return true;
}

void camera_offset(Vec2 camera, float shake, float u1, float u2, int32_t canvasWidth, int32_t canvasHeight,
                   int32_t& offsetX, int32_t& offsetY) {
  // The camera point sits at the canvas centre, snapped to a whole pixel, then
  // jitters uniformly in [-shake, shake) on each axis. A shake that is not a
  // number (it decays to 0 later this frame) does not jitter.
  if (shake != shake) shake = 0;
  // Truncation, not rounding: 500.7 - 320 gives 180.7, which becomes 180; with shake 2 and u1 0.75
  // the jitter is 0.75 * 4 - 2 = 1, giving 181. A jitter of -0.5 gives 179.5, which becomes 179.
  offsetX =
      int32_t(float(int32_t(PIXELS_PER_UNIT * camera.x - 0.5f * float(canvasWidth))) + (u1 * (shake + shake) - shake));
  offsetY =
      int32_t(float(int32_t(PIXELS_PER_UNIT * camera.y - 0.5f * float(canvasHeight))) + (u2 * (shake + shake) - shake));
}

// The cursor sits at the aim offset from the player. The shield quad's corners go from level units
// to canvas pixels by rounding and subtracting the view offset, and the quad is filled as two
// triangles sharing corners 0 and 2.
static void draw_player(WorldView view, const World& world, const Sprites& sprites) {
  draw_sprite(view, sprites.player, world.pos.x, world.pos.y);
  draw_sprite(view, sprites.cursor, world.pos.x + world.aim.x, world.pos.y + world.aim.y);
  Quad quad = shield_quad(world);
  int32_t x[4], y[4];
  for (int k = 0; k < 4; k++) {
    x[k] = nearest(quad.corner[k].x * PIXELS_PER_UNIT) - view.offsetX;
    y[k] = nearest(quad.corner[k].y * PIXELS_PER_UNIT) - view.offsetY;
  }
  fill_triangle(view.canvas, x[0], y[0], x[1], y[1], x[2], y[2]);
  fill_triangle(view.canvas, x[0], y[0], x[2], y[2], x[3], y[3]);
}

static void draw_walkers(WorldView view, const World& world, const Sprites& sprites) {
  for (const Walker& walker : world.walkers) {
    bool attacking = walker.attackTime > 0;
    const Tileset& sheet = attacking ? sprites.walkerAttack : sprites.walkerWalk;
    // The attack frame is (1 - attackTime / 0.3) of the sheet's columns: with 6 columns,
    // attackTime 0.3 gives frame 0 and 0.15 gives frame 3. The walk frame advances 10 per unit of
    // walkTime, and the sprite is mirrored when the walker faces left.
    int32_t frame =
        attacking ? int32_t((1 + walker.attackTime / -0.3f) * float(sheet.columns)) : int32_t(walker.walkTime * 10);
    draw_sprite_frame(view, sheet, walker.pos.x, walker.pos.y, frame, !walker.facingRight);
  }
}

static void draw_bullets(WorldView view, const World& world) {
  for (const Bullet& bullet : world.bullets) {
    float cx = bullet.pos.x * PIXELS_PER_UNIT - float(view.offsetX);
    float cy = bullet.pos.y * PIXELS_PER_UNIT - float(view.offsetY);
    // A disc of radius 6 with one of 4.4 drawn over it leaves a red rim 1.6 pixels wide; the
    // centres keep their fractions.
    fill_circle(view.canvas, cx, cy, 6, BULLET_RIM);
    fill_circle(view.canvas, cx, cy, 4.4f, BULLET_CORE);
  }
}

static void draw_hit_boxes(WorldView view, const World& world) {
  tint_rect(view, world.pos.x - PLAYER_HALF_SIZE.x, world.pos.y - PLAYER_HALF_SIZE.y, 2 * PLAYER_HALF_SIZE.x,
            2 * PLAYER_HALF_SIZE.y);
  for (const Bullet& bullet : world.bullets) tint_rect(view, bullet.pos.x - 0.5f, bullet.pos.y - 0.5f, 1, 1);
}

// The distance panel; the shake decays around its darkening, as it always has.
// A level label goes under the panel, so the panel itself never moves.
static void draw_distance_panel(Canvas& canvas, const World& world, const GlyphFont& font, float dt, float& shake,
                                const char* levelLabel) {
  const int32_t W = canvas.width, H = canvas.height, gw = font.glyphWidth, gh = font.glyphHeight;
  char text[50];
  snprintf(text, sizeof text, "distance: %.0f meters", world.pos.x - world.origin.x);
  int32_t len = int32_t(strlen(text));
  float tw = float(gw * len);
  // The panel is the text's width plus 4 pixels on each side, centred: a 200-pixel text on a 640
  // canvas gives a 208-pixel panel from x 216. It spans rows gh - 4 to 2 gh + 4, 4 pixels around
  // the text.
  int32_t x0 = int32_t((tw + 8) * -0.5f + float(W / 2));
  int32_t panelWidth = int32_t(tw + 8);
  int32_t y0 = int32_t(float(gh) - 4);
  int32_t panelHeight = int32_t(float(gh) + 8);
  // The shake falls 30 per second, so a cue's 10 is gone after a third of a second; the fmax below
  // keeps it from going under 0.
  shake = shake - 30 * dt;
  darken(canvas, std::max(0, x0), std::max(0, y0), std::min(W, x0 + panelWidth), std::min(H, y0 + panelHeight), 155);
  shake = std::fmax(shake, 0.0f);  // a shake that is not a number becomes 0
  // Drawn as a black copy one pixel down and right, then the white text over it.
  draw_text(canvas, font, W / 2 - (gw * len) / 2 + 1, gh + 1, BLACK, text);
  draw_text(canvas, font, W / 2 - (gw * len) / 2, gh, WHITE, text);
  if (levelLabel) {
    // Centred under the panel: the markers on the left and the frame rate on
    // the right leave no room beside it once the distance grows.
    int32_t labelX = W / 2 - (gw * int32_t(strlen(levelLabel))) / 2, labelY = y0 + panelHeight;
    draw_text(canvas, font, labelX + 1, labelY + 1, BLACK, levelLabel);
    draw_text(canvas, font, labelX, labelY, WHITE, levelLabel);
  }
}

// Line i appears once introClock passes i * INTRO_LINE_PERIOD, at -8, -4, 0, 4 and 8 glyph heights
// from the canvas centre, and stays.
static void draw_intro(Canvas& canvas, const GlyphFont& font, const FrameInfo& frame, float& shake, FrameCues& cues) {
  static const char* lines[5] = {
      "ENEMIES CAN'T HURT YOU",
      "BUT THE GROUND CAN",
      "AIM WITH THE MOUSE",
      "ESCAPE THE CAVERNS",
      "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14",
  };
  static const int32_t rowFactor[5] = {-8, -4, 0, 4, 8};
  const int32_t W = canvas.width, H = canvas.height;
  darken(canvas, 0, 0, W, H, 95);
  for (int i = 1; i <= 5; i++) {
    float t = float(i) * INTRO_LINE_PERIOD;
    // A line fires once, in the frame whose span [introClock - dt, introClock) holds its time: a
    // line at 2.857 seconds, in a frame from 2.85 to 2.867, counts one gunshot and sets the shake
    // to 10.
    if (frame.introClock - frame.dt <= t && t < frame.introClock) {
      cues.introGunshots++;
      shake = 10;
    }
    if (t < frame.introClock) {
      const char* line = lines[i - 1];
      draw_text(canvas, font, int32_t(float(W / 2)) - text_width(font, line) / 2,
                int32_t(float(H / 2 + font.glyphHeight * rowFactor[i - 1])), WHITE, line);
    }
  }
}

static void draw_game_over(Canvas& canvas, const World& world, const GlyphFont& font, float record,
                           const GameOverBoard* board) {
  const int32_t W = canvas.width, H = canvas.height;
  darken(canvas, 0, 0, W, H, 95);
  GameOverTexts texts = {"", "", {}, false, ""};
  // Each formatted text is copied into a std::string before the buffer is written again; without a
  // board, the board lines and the prompt stay empty.
  char text[100] = {};
  snprintf(text, sizeof text, "You made it %.0f meters toward freedom...", world.pos.x - world.origin.x);
  texts.run = text;
  snprintf(text, sizeof text, "Your personal best is %0.f meters.", record);
  texts.best = text;
  if (board) {
    texts.board = board->lines;
    texts.prompt = board->prompt;
    texts.typed = board->typed;
  }
  GameOverLayout layout = lay_out_game_over(texts, W, H, font.glyphWidth, font.glyphHeight);
  // The prompt stands out on a darker band, as the field always did.
  if (layout.promptBottom > layout.promptTop) darken(canvas, 0, layout.promptTop, W, layout.promptBottom, 200);
  for (const PlacedText& t : layout.texts) draw_text(canvas, font, t.x, t.y, WHITE, t.text.c_str());
}

FrameCues compose_frame(Canvas& canvas, World& world, Rng& rng, Sprites& sprites, const FrameInfo& frame,
                        float& shake) {
  const GlyphFont& font = sprites.font;
  const int32_t W = canvas.width, gw = font.glyphWidth, gh = font.glyphHeight;
  FrameCues cues = {};

  // The two jitter draws are taken every frame, whatever the shake, so the sequence of draws from
  // rng does not depend on it.
  CameraJitter jitter = draw_camera_jitter(rng);
  int32_t offsetX, offsetY;
  camera_offset(world.camera, shake, jitter.u1, jitter.u2, canvas.width, canvas.height, offsetX, offsetY);
  clear_canvas(canvas);
  WorldView view = {canvas, offsetX, offsetY};
  draw_tile_grid(canvas, world.grid, sprites.tiles, offsetX, offsetY);  // traces itself
  if (frame.shadow && !frame.shadow->dead)
    draw_sprite_faint(view, sprites.player, frame.shadow->pos.x, frame.shadow->pos.y, SHADOW_OPACITY);
  if (!world.dead) draw_player(view, world, sprites);
  for (const Ghost& ghost : world.ghosts) draw_sprite(view, sprites.ghost, ghost.pos.x, ghost.pos.y);
  draw_walkers(view, world, sprites);
  draw_bullets(view, world);

  if (frame.debugDraw) draw_hit_boxes(view, world);

  draw_distance_panel(canvas, world, font, frame.dt, shake, frame.levelLabel);
  if (frame.introClock < INTRO_LENGTH) draw_intro(canvas, font, frame, shake, cues);
  // The music cue fires in the one frame whose span crosses INTRO_LENGTH. A frame ending exactly
  // on it draws no intro and starts no music; the next frame starts the music.
  if (frame.introClock > INTRO_LENGTH && frame.introClock - frame.dt <= INTRO_LENGTH) {
    cues.musicStarts = true;
    shake = 10;
  }
  if (world.dead) draw_game_over(canvas, world, font, frame.record, frame.board);

  char text[20] = {};
  // Right-aligned with one glyph of margin: "60fps" with glyphs 12 wide on a 640 canvas starts at
  // 640 - 72 = 568.
  snprintf(text, sizeof text, "%dfps", nearest(frame.fps));
  draw_text(canvas, font, W - gw * (int32_t(strlen(text)) + 1), gh, WHITE, text);
  // The replay's or the autopilot's marker takes the recording marker's
  // place, and a recording's "GIF" follows it.
  int32_t markerX = gw;
  // Each marker moves the next one along by its length plus one glyph of space: 6 + 1 for REPLAY,
  // 9 + 1 for AUTOPILOT.
  if (frame.replayMarker) {
    draw_text(canvas, font, markerX, gh, WHITE, "REPLAY");
    markerX += gw * 7;
  }
  if (frame.autopilot) {
    draw_text(canvas, font, markerX, gh, WHITE, "AUTOPILOT");
    markerX += gw * 10;
  }
  if (frame.gifCapturing) draw_text(canvas, font, markerX, gh, WHITE, "GIF");
  return cues;
}
