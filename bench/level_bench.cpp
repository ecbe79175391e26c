// build_world on the shipped sections.
#include <benchmark/benchmark.h>

#include "level.h"
