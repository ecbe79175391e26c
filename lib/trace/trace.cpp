/*
 * Owns the three mark buffers and the trace's two zero points, and writes the marks as trace-event
 * JSON. trace_start replaces the one-slot idle buffers with heap buffers, rewinds every cursor and
 * records the "main" begin. trace_write later merges begins and ends by tick order and turns ticks
 * into nanoseconds with a rate measured between trace_start and the write.
 */
#include "trace.h"

#include <cstdio>
#include <cstdlib>

#include "check.h"
#include "platform.h"

// Until trace_start allocates the real buffers, marks land in one-slot buffers
// that empty themselves at once, so code that runs without a trace (tests,
// tools) can keep its scopes.
static TraceEvent idleBegin[1], idleEnd[1], idleInstant[1];
TraceBuffer beginEvents = {idleBegin, idleBegin, idleBegin + 1};
TraceBuffer endEvents = {idleEnd, idleEnd, idleEnd + 1};
TraceBuffer instantEvents = {idleInstant, idleInstant, idleInstant + 1};
static bool allocated;

static uint64_t startNs;     // the clock's zero
static uint64_t startTicks;  // the trace's zero

uint64_t trace_monotonic_ns() { return clock_ns(); }

static void allocate(TraceBuffer& buffer) {
  buffer.start = static_cast<TraceEvent*>(malloc(sizeof(TraceEvent) * TRACE_CAPACITY));
  CHECK(buffer.start != nullptr);
  buffer.cursor = buffer.start;
  buffer.end = buffer.start + TRACE_CAPACITY;
}

void trace_start() {
  traceThisThread = true;
  startNs = trace_monotonic_ns();
  startTicks = trace_ticks();
  // A second trace_start keeps the buffers already allocated and only rewinds them.
  if (!allocated) {
    allocated = true;
    allocate(beginEvents);
    allocate(endEvents);
    allocate(instantEvents);
  }
  trace_reset_all();
  *beginEvents.cursor++ = {"main", startTicks};
}

uint64_t trace_elapsed_ns() { return trace_monotonic_ns() - startNs; }

double trace_elapsed_seconds() { return double(trace_elapsed_ns()) * 1e-9; }

void trace_reset_all() {
  beginEvents.cursor = beginEvents.start;
  endEvents.cursor = endEvents.start;
  instantEvents.cursor = instantEvents.start;
}

bool trace_write(const char* path) {
  // Calibrate cycles to nanoseconds over the whole run, at the moment of writing.
  double ns = double(trace_elapsed_ns());
  double elapsedTicks = double(trace_ticks() - startTicks);
  // For example, 6e9 ticks over 2 s of clock gives 6e9 / 2 / 1e9 = 3 ticks per nanosecond. Where
  // ticks are the nanosecond clock itself, the rate comes out near 1.
  double ticksPerNs = ns > 0 ? elapsedTicks / (ns / 1e9) / 1e9 : 1.0;
  // The negated test also catches NaN, and a zero or negative rate, and falls back to 1.
  if (!(ticksPerNs > 0)) ticksPerNs = 1.0;

  FILE* file = open_file(path, "wb");
  if (!file) return false;
  auto ts = [&](const TraceEvent* e) { return double(e->ticks - startTicks) / ticksPerNs; };

  fputs("[\n", file);
  const TraceEvent* b = beginEvents.start;
  const TraceEvent* e = endEvents.start;
  while (b < beginEvents.cursor || e < endEvents.cursor) {
    // On equal ticks the end is written first, so a scope closing and the next opening on the same
    // tick stay in that order.
    bool takeBegin = e == endEvents.cursor || (b < beginEvents.cursor && b->ticks < e->ticks);
    if (takeBegin) {
      fprintf(file, "{\"name\":\"%s\",\"ph\":\"B\",\"pid\":0,\"tid\":0,\"ts\":%f},\n", b->name, ts(b));
      b++;
    } else {
      fprintf(file, "{\"name\":\"%s\",\"ph\":\"E\",\"pid\":0,\"tid\":0,\"ts\":%f},\n", e->name, ts(e));
      e++;
    }
  }
  // Instants follow all scopes, in the order they were recorded, with the same tick-to-nanosecond
  // conversion.
  for (const TraceEvent* i = instantEvents.start; i < instantEvents.cursor; i++)
    fprintf(file, "{\"name\":\"%s\",\"ph\":\"i\",\"pid\":0,\"tid\":0,\"s\":\"g\",\"ts\":%f},\n", i->name, ts(i));
  bool ok = !ferror(file);
  return fclose(file) == 0 && ok;
}
