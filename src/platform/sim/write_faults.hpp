#pragma once
// The write crash fault of the simulated machine. machine.json's
// {"faults": {"kill_at_write": N, "kill_when": "before"|"after"}} kills the
// process with SIGKILL at its Nth lasting write (a registry change, a file
// replaced, truncated for writing or removed; a game file's temporary copy
// before its rename), before or after the write. Writes are counted in
// counters.json ("writes") only while the fault is set.

namespace norvik::platform::sim_detail {

// A write the caller is about to make. The process dies here when the fault
// names it with "before"; otherwise the returned guard kills it after the
// write, when the fault says "after", as the guard is destroyed.
class CountedWrite {
public:
    CountedWrite();
    CountedWrite(const CountedWrite&) = delete;
    CountedWrite& operator=(const CountedWrite&) = delete;
    ~CountedWrite();

private:
    bool kill_after_ = false;
};

}  // namespace norvik::platform::sim_detail
