// Places in logarithmic time: how many bests a board holds in each band of
// distance, kept in the table best_counts beside the bests themselves, so a
// place is a sum of a few counts instead of a count of every best ahead.
//
// A distance falls in one fine bucket (1/1024 m wide, ±2^29 m about zero; the
// two end buckets take whatever lies beyond). The counts are kept at
// PLACE_LEVELS levels: level L counts the bests whose bucket, shifted right by
// 4*L bits, is the row's bucket, so each row of a level sums 16 rows of the
// level below it. The bests ahead of distance d (longer, or as long and
// submitted earlier) are then
//   at each level, the rows after d's own row among its 15 siblings (16 rows
//   share a parent), summed: at most 15 rows a level, 10 levels;
//   plus, inside d's fine bucket, the bests longer than d (an index range of
//   bests_order), and those exactly as long and submitted earlier (another).
// Each sum is exact: the bucket of a distance is a pure function of its bits
// (d * 1024 is exact, floor is exact), computed the same way in C++ and in SQL
// (PLACE_BUCKET_SQL), and the fine bucket's bounds are exact doubles.
//
// Writers change the counts in the same transaction as the best they change
// (finish_run, finish_reverify, the moderators' hide/show/rename), from the
// moves place_count_moves gives; the board's size follows by the same delta.
// Nothing here touches a database: the engines run the SQL. No threads, no
// errors.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

constexpr int PLACE_LEVELS = 10;
constexpr int PLACE_LEVEL_BITS = 4;  // 16 rows of a level under each row of the next
constexpr int64_t PLACE_BUCKET_ZERO = int64_t(1) << 39;  // the bucket of 0.0 m
constexpr int64_t PLACE_LAST_BUCKET = (int64_t(1) << 40) - 1;

// The fine bucket of a distance (finite, as the verifier gives it).
inline int64_t place_bucket(double distance) {
  double scaled = std::floor(distance * 1024.0);
  if (scaled < -double(PLACE_BUCKET_ZERO)) return 0;
  if (scaled >= double(PLACE_BUCKET_ZERO - 1)) return PLACE_LAST_BUCKET;
  return int64_t(scaled) + PLACE_BUCKET_ZERO;
}

// The first distance past `bucket` (every distance of the bucket is below it);
// infinity for the last bucket.
inline double place_bucket_end(int64_t bucket) {
  if (bucket >= PLACE_LAST_BUCKET) return std::numeric_limits<double>::infinity();
  return double(bucket - PLACE_BUCKET_ZERO + 1) / 1024.0;
}

// place_bucket in SQL, for both engines (SQLite's floor is among its math
// functions): `d` is an expression giving a distance.
#define PLACE_BUCKET_SQL(d)                                                                             \
  "(CASE WHEN (" d ") * 1024 < -549755813888 THEN 0 WHEN (" d ") * 1024 >= 549755813887 THEN 1099511627775 " \
  "ELSE CAST(floor((" d ") * 1024) AS BIGINT) + 549755813888 END)"

// One count to change: the row (level, bucket) of a board gains `delta` bests.
struct PlaceCountMove {
  int level;
  int64_t bucket;
  int64_t delta;
};

// The counts a player's best moving from `before` to `after` changes (either
// null when the player has no best there), ordered by level then bucket, so
// that writers lock the rows in one order. Levels where both distances share a
// row change nothing.
inline std::vector<PlaceCountMove> place_count_moves(const double* before, const double* after) {
  std::vector<PlaceCountMove> moves;
  int64_t from = before ? place_bucket(*before) : -1;
  int64_t to = after ? place_bucket(*after) : -1;
  for (int level = 0; level < PLACE_LEVELS; ++level) {
    int shift = level * PLACE_LEVEL_BITS;
    int64_t a = before ? from >> shift : -1, b = after ? to >> shift : -1;
    if (a == b) continue;
    if (before && after && a > b) {
      moves.push_back({level, b, +1});
      moves.push_back({level, a, -1});
      continue;
    }
    if (before) moves.push_back({level, a, -1});
    if (after) moves.push_back({level, b, +1});
  }
  return moves;
}
