// Portable math: functions whose every bit is the same on every system, for
// the simulation, whose replays must re-simulate identically on Linux, Windows
// and in the browser. The C libraries' own exp2/pow differ between systems in
// the last bit for some inputs; these use only + - * and exact scaling.
//
//   float decay = float(portable_exp2(double(h) * LOG2_OF_BASE));   // base^h
#pragma once

// 2^x in double precision, correctly rounded to float for all but inputs that
// lie within about 1e-15 of a float rounding boundary. Exact for whole x in
// range; +inf above 1024, 0 below -1080, NaN for NaN.
double portable_exp2(double x);
