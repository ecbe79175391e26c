// Whether this build can start threads. The browser build has none: shared
// memory between a page and its workers needs cross-origin isolation headers,
// which most static hosts never send, and there std::thread aborts. Work that
// runs on a thread elsewhere runs inline on the calling thread there.
//
//   if (THREADS_AVAILABLE) worker = std::thread(...); else do_the_work();
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool THREADS_AVAILABLE = false;
#else
constexpr bool THREADS_AVAILABLE = true;
#endif
