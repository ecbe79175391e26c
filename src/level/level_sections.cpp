// The ten sections read once, two files at a time, and the start-up check.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "check.h"
#include "level/level.h"
#include "level/section_reader.h"
#include "level/section_stamp.h"
#include "threads.h"
#include "trace.h"

// Joins `root` and the relative path with "/" when a root is given. A stamp is made only when both
// reading and checking succeed; otherwise stamps[n] keeps null cells and reasons[n] says why. The
// read section is released either way.
void read_level_section(LevelSections& sections, const char* root, int32_t n) {
  char* relative = section_path(n);
  std::string path = root ? std::string(root) + "/" + relative : std::string(relative);
  free(relative);
  Section section = {};
  if (read_section(section, path.c_str(), sections.reasons[n], sections.unopened[n]) &&
      check_section(section, path.c_str(), sections.reasons[n]))
    sections.stamps[n] = make_stamp(section);
  release_section(section);
}

// Each call to read_level_section writes only index n of the three arrays. The helper thread takes
// the odd files and this thread the even ones, so the two never write the same slot. The join
// keeps the value unused until both halves are done.
void read_level_sections(LevelSections& sections, const char* root, bool sideBySide) {
  if (!sideBySide || !THREADS_AVAILABLE) {
    for (int32_t n = 0; n < SECTION_COUNT; n++) read_level_section(sections, root, n);
    return;
  }
  // Parsing is most of this: the two halves of the files are read side by side.
  std::thread helper([&] {
    for (int32_t n = 1; n < SECTION_COUNT; n += 2) read_level_section(sections, root, n);
  });
  for (int32_t n = 0; n < SECTION_COUNT; n += 2) read_level_section(sections, root, n);
  helper.join();
}

// Sections are checked in file order, so the reason returned is the one for the lowest broken
// number.
bool level_sections_usable(const LevelSections& sections, std::string& reason) {
  for (int32_t n = 0; n < SECTION_COUNT; n++) {
    if (!sections.stamps[n].cells) {
      reason = sections.reasons[n];
      return false;
    }
  }
  return true;
}

// Every unopened file prints its line before anything stops. For example, with sections 3 and 7
// unopened, two lines are printed, then CHECK_MSG stops on section 3's reason.
void stop_on_broken_sections(const LevelSections& sections) {
  for (int32_t n = 0; n < SECTION_COUNT; n++)
    if (sections.unopened[n]) printf("Could not read mapfile\n");
  for (int32_t n = 0; n < SECTION_COUNT; n++) CHECK_MSG(sections.stamps[n].cells, "%s", sections.reasons[n].c_str());
}

void read_level_sections_or_stop(LevelSections& sections, const char* root) {
  TraceScope scope("read_level_sections");
  read_level_sections(sections, root, true);
  stop_on_broken_sections(sections);
}

// Null cells of broken sections are passed to free too, which does nothing with them. The reset
// then clears reasons and flags as well.
void release_level_sections(LevelSections& sections) {
  for (Stamp& stamp : sections.stamps) {
    free(stamp.cells);
    list_free(stamp.markers);
  }
  sections = LevelSections();
}
