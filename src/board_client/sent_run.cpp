/*
 * Turns what the board said about a sent run into game-over text: the standing line first, then
 * the lines around it.
 */
#include "board_client/sent_run.h"

#include <cstdio>

std::string standing_line(const SentRun& run) {
  if (run.stage == SentRun::Rejected) return "The board refused this run: " + run.reason;
  // A board older than best_rank gives the run's own place only.
  int64_t place = run.bestRank > 0 ? run.bestRank : run.rank;
  // Pending and unacknowledged runs say nothing here, nor does a verified run whose place the
  // board gave as 0 (bestRank 0 and rank 0).
  if (run.stage != SentRun::Verified || place <= 0) return "";
  char text[80];
  snprintf(text, sizeof text, "#%lld of %lld %s", (long long)place, (long long)run.of,
           run.daily ? "today" : "on the open board");
  return text;
}

std::vector<std::string> board_lines(const SentRun& run) {
  std::vector<std::string> lines;
  std::string standing = standing_line(run);
  if (!standing.empty()) lines.push_back(standing);
  // A best-run id that differs from this run's id means this run is not the player's best, so its
  // own distance follows the standing; an empty bestRun adds nothing.
  if (run.stage == SentRun::Verified && !run.bestRun.empty() && run.bestRun != run.id) {
    char text[48];
    snprintf(text, sizeof text, "this run: %.0f m", run.distance);
    lines.push_back(text);
  }
  // Only a run not yet acknowledged, or told to wait, gets the kept-for-later note; unreachable
  // wins over busy, and an Unknown run that was reached adds nothing.
  if (run.stage == SentRun::Unknown || run.stage == SentRun::Waiting) {
    if (run.unreachable)
      lines.push_back("board not reachable: this run is kept and sent later");
    else if (run.stage == SentRun::Waiting)
      lines.push_back("board busy: this run is kept and sent later");
  }
  return lines;
}
