// ostrel-board admin: a moderator's commands against a board's database while
// its servers run (SQLite in WAL mode, or PostgreSQL). Each changing command
// is one transaction and one line of the moderation log (when, --by, what,
// --reason). An admin command never migrates the schema and never frees a
// verifier's claim: the servers own both.
//
//   ostrel-board admin --database board-data/board.sqlite hide-run 3f9a... --reason "a cheat" --by ana
//
// Threads: the calling thread only. Errors: a message on stderr and exit
// status 1 (refused, or the database failed) or 2 (usage).
#pragma once

#include <cstdio>

extern const char BOARD_ADMIN_USAGE[];

// argv[0] is "admin". Returns the process's exit status; prints to `out`.
int board_admin_main(int argc, char** argv, FILE* out);
