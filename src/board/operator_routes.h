// What the operator of a public board reads: GET /healthz (200 when the
// database answers within a second, else 503 with the reason), GET /metrics
// (board/metrics.h, only to the addresses of --metrics-from, each address
// taken as the limits take it, after trusted proxies), and the access log on
// standard output: one line per request (unless --quiet) and one per
// verification, for the journal.
//
//   BoardMetrics metrics;
//   install_operator_routes(server, service, metrics);   // after install_board_routes
//   pool.onFinished = [&](const VerificationReport& r) { log_verification(metrics, r); };
//
// Threads: the routes run on the HTTP pool, log_verification on the verifier
// threads; the log's lines never interleave (one write each, under a lock).
#pragma once

#include <string>

#include "board/board_http.h"
#include "board/metrics.h"
#include "board/verifier.h"

void install_operator_routes(httplib::Server& server, BoardService& service, BoardMetrics& metrics);

// A request the front door refused before the library saw it (board_guard.h:
// GuardLimits::onRefused): its log line (method and path unknown: "-") and
// its count, under the route "refused".
void log_refusal(BoardService& service, BoardMetrics& metrics, const std::string& peer, int status);

// Waits, up to `seconds`, for a health check still waiting on the database
// (its probe runs on a thread of its own, so that /healthz answers within a
// second). False when one is still waiting: the storage must then outlive
// the process, since the probe may yet use it.
bool wait_for_health_probe(int seconds);

// The verification's log line and its counts.
void log_verification(BoardMetrics& metrics, const VerificationReport& report);

// The access log's form of a request's path: printable ASCII kept, the rest
// (and spaces, quotes, backslashes) written %XX, so a line is always one line.
std::string log_safe(const std::string& text);
