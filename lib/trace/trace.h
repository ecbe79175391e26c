// Trace: an always-on in-process profiler and the process clock.
//
// Code marks named scopes and instants; a mark is one read of the processor's
// cycle counter and two stores into a preallocated buffer, nothing more. On
// request trace_write() saves everything recorded so far as "trace.json" in the
// trace-event format that browser trace viewers load (ts in nanoseconds, no
// closing bracket). trace_elapsed_ns() is the process clock, the game's only
// one: the frame loop, the start-up timing lines, the paced swaps and the
// timedemo all read it, in seconds through trace_elapsed_seconds().
//
//   trace_start();                       // first thing in main
//   { TraceScope scope("load level"); ... }
//   trace_instant("frame >4ms");
//
// Names are stored by reference: pass string constants only. When any of the
// three buffers (2^20 marks each) fills up, all three are emptied silently.
// Only the thread that called trace_start records: marks taken on other
// threads (the level reader's helpers, headless runs on every core) are
// dropped, so the buffers need no lock and a mark stays two stores.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

struct TraceEvent {
  const char* name;  // not copied: must live for the whole process
  uint64_t ticks;    // cycle counter when the mark was taken
};

struct TraceBuffer {
  TraceEvent* start;
  TraceEvent* cursor;  // next free slot
  TraceEvent* end;
};

const uint32_t TRACE_CAPACITY = 1u << 20;  // marks per buffer

extern TraceBuffer beginEvents;
extern TraceBuffer endEvents;
extern TraceBuffer instantEvents;

// Monotonic nanosecond clock; the fallback cycle counter where there is no TSC.
uint64_t trace_monotonic_ns();

inline uint64_t trace_ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return trace_monotonic_ns();
#endif
}

void trace_start();              // allocates the buffers, starts the clock, begins "main"
uint64_t trace_elapsed_ns();     // nanoseconds since trace_start
double trace_elapsed_seconds();  // the same in seconds
void trace_reset_all();          // empties all three buffers (the overflow rule)

// Whether this thread records marks: set on the thread that calls trace_start.
inline thread_local bool traceThisThread = false;

inline void trace_record(TraceBuffer& buffer, const char* name) {
  if (!traceThisThread) return;
  TraceEvent* slot = buffer.cursor++;
  slot->name = name;
  slot->ticks = trace_ticks();
  if (buffer.cursor == buffer.end) trace_reset_all();
}

inline void trace_begin(const char* name) { trace_record(beginEvents, name); }
inline void trace_end(const char* name) { trace_record(endEvents, name); }
inline void trace_instant(const char* name) { trace_record(instantEvents, name); }

struct TraceScope {
  const char* name;
  explicit TraceScope(const char* scopeName) : name(scopeName) { trace_begin(name); }
  ~TraceScope() { trace_end(name); }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;
};

// Writes everything recorded since the start (or the last overflow) to `path`,
// "trace.json" in the game. Returns false when the file cannot be written.
bool trace_write(const char* path = "trace.json");
