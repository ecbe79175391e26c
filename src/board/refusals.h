// The words of the board's refusals that need more than a fixed sentence: what
// a body that is no replay starts with, and when a rate-limited caller may
// come back. Pure functions; any thread.
#pragma once

#include <string>

// "the body is empty", or what the body starts with beside what a replay
// starts with: the first bytes as text when they are printable, else in hex.
std::string not_a_replay_reason(const std::string& body);

// The 429's message: who is limited, the limit, and the same seconds the
// Retry-After header carries.
std::string rate_limit_message(const char* who, int perMinute, int retryAfterSeconds);
