// The end of a benchmark run, for what a benchmark must close while the libraries it stands on
// are still whole. The program's exit handlers destroy function-static objects in an order that
// no benchmark controls (a Qt window destroyed there outlives the application it belongs to);
// what is closed here goes after the last benchmark and before them.
#pragma once

#include <functional>

namespace qvbench {

// Calls Close once when the run ends, after the last benchmark: the last one given first.
void AtRunEnd(std::function<void()> Close);

} // namespace qvbench
