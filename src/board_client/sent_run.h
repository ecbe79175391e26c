// What the board said so far about one sent run, and how the game-over screen
// and the page put it in words. Plain values: no thread, no error.
//
//   SentRun run = sent_run(sender, name);       // board_sender.h
//   for (const std::string& line : board_lines(run)) ... draw it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

const size_t REFUSAL_REASON_MAX = 88;

struct SentRun {
  enum Stage { Unknown, Waiting, Pending, Verified, Rejected } stage = Unknown;
  std::string id;            // the board's id once acknowledged
  std::string reason;        // why it was rejected (at most REFUSAL_REASON_MAX characters)
  bool daily = false;        // on a day's board
  int64_t rank = 0, of = 0;  // the place it holds (or would hold as its player's best), among `of` players (Verified)
  int64_t bestRank = 0;      // the player's standing: the place of their best run there; 0: the board did not say
  std::string bestRun;       // that run's id (this run's own when it is the best)
  double distance = 0;       // meters, as the board played it again (Verified)
  bool unreachable = false;  // not acknowledged yet, and the sender's last submission got no answer at all
  int64_t retryMs = -1;      // Pending: when the board expects its verdict (its retry_ms); -1: it did not say
  int pendingAnswers = 0;    // Pending: questions answered "pending" so far
};

// "#12 of 340 today" (open board: "#12 of 340 on the open board"): the
// player's standing, which a weaker run leaves where it was; the rejection's
// reason; or "" while there is nothing to say.
std::string standing_line(const SentRun& run);

// What the game-over screen says of the run, one text a line (a long one is
// wrapped where it is drawn): the standing, then "this run: 39 m" when the
// run is not the player's best; the rejection; that the board cannot be
// reached (or is busy) and the run is kept and sent later; nothing while
// there is nothing to say.
std::vector<std::string> board_lines(const SentRun& run);
