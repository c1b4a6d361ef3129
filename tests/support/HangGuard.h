#pragma once
// The one bound of time a test waits for a state: shared by the suites on
// the program and the simulator's own.

namespace vxtest {

// A bound that only guards against a hang: what a case waits for comes far
// sooner on any machine, however loaded; past it the case fails instead of
// waiting out the suite's time limit.
constexpr int kHangGuardMs = 60'000;

}  // namespace vxtest
