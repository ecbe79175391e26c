// Reads the first level ahead on a worker thread.
#include "level/level_prep.h"

#include "platform.h"
#include "threads.h"
#include "trace.h"

namespace {

// Reads sections not yet claimed by either thread.
void read_unclaimed_sections(LevelPrep& prep) {
  for (int32_t n; (n = prep.nextSection.fetch_add(1)) < SECTION_COUNT;) read_level_section(prep.sections, prep.root, n);
}

}  // namespace

LevelPrep::~LevelPrep() {
  if (worker.joinable()) worker.join();
  release_level_sections(sections);
  release_grid_block(block);
}

void start_level_prep(LevelPrep& prep, const char* root) {
  prep.root = root;
  if (!THREADS_AVAILABLE) return;  // finish_level_prep reads every section
  prep.worker = std::thread([&prep] {
    // The worker is only worth having while the main thread is busy with the
    // window: it must not slow that down, so it yields the core to it (and
    // to the window system's threads) whenever they want it.
    lower_thread_priority();
    read_unclaimed_sections(prep);
    prepare_grid_block(prep.block, &prep.finishing);
  });
}

World finish_level_prep(LevelPrep& prep, Rng& rng, LevelSections& sections, GridBlock& block) {
  TraceScope scope("finish_level_prep");
  // When the worker has fallen behind (a busy machine), the files it has not
  // begun are read here at full priority, and the layout faults in the pages
  // it has not reached.
  prep.finishing = true;
  read_unclaimed_sections(prep);
  if (prep.worker.joinable()) prep.worker.join();
  stop_on_broken_sections(prep.sections);
  // Plain records: a copy and a reset hand the ownership over.
  sections = prep.sections;
  prep.sections = LevelSections();
  block = prep.block;
  prep.block = GridBlock();
  return build_world(sections, block, rng);
}
