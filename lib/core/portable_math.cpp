#include "portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// 2^n for whole n in the normal range, built from its bits.
static double power_of_two(int n) {
  uint64_t bits = uint64_t(n + 1023) << 52;
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

double portable_exp2(double x) {
  if (x != x) return x;
  if (x > 1024) return INFINITY;
  if (x < -1080) return 0;
  // x = k + f with whole k and |f| <= 1/2 (floor is exact everywhere), then
  // 2^f = e^t with |t| <= 0.35: the Taylor series to t^13 is within 4e-18.
  double k = std::floor(x + 0.5);
  double t = (x - k) * 0.6931471805599453;  // ln 2
  static const double inverseFactorials[] = {1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0,
                                             1.0 / 3628800.0,    1.0 / 362880.0,    1.0 / 40320.0,
                                             1.0 / 5040.0,       1.0 / 720.0,       1.0 / 120.0,
                                             1.0 / 24.0,         1.0 / 6.0,         0.5,
                                             1.0,                1.0};
  double sum = inverseFactorials[0];
  for (int i = 1; i < 14; i++) sum = sum * t + inverseFactorials[i];
  // Scaled by 2^k in at most two exact steps, so each factor stays normal.
  int e = int(k);
  if (e > 1000) {
    sum *= power_of_two(1000);
    e -= 1000;
  } else if (e < -1000) {
    sum *= power_of_two(-1000);
    e += 1000;
  }
  return sum * power_of_two(e);
}
