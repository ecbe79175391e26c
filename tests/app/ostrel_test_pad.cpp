// The game's test variant for the controller window test
// (tests/e2e/test_controller.py): the same game, with the virtual pad on
// standard input (virtual_pad.h) fed to SDL before every pump.
#include "app/app.h"
#include "virtual_pad.h"

static void start_pad(void* pad) { virtual_pad_start(*static_cast<VirtualPad*>(pad)); }
static void feed_pad(void* pad) { virtual_pad_frame(*static_cast<VirtualPad*>(pad)); }

int main(int argc, char** argv) {
  App app = {};
  VirtualPad pad = {};
  app.extraInput = {start_pad, feed_pad, &pad};
  return run_app(app, argc, argv);
}
