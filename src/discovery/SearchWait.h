#pragma once

// The wait after each round of requests in milliseconds (a round asks one address of every network,
// so with one network it is the wait per address), whatever shows the search: where it starts, and
// its limits (the window's up-down control, the finder's --wait).
inline constexpr int kMinWaitMilliseconds = 20;
inline constexpr int kMaxWaitMilliseconds = 10000;
inline constexpr int kDefaultWaitMilliseconds = kMinWaitMilliseconds;

// A sweep without waits per address (the finder's --fast) waits this long for late answers once
// after its last request.
inline constexpr int kLateAnswerWaitMilliseconds = 1000;
