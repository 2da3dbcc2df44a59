// Work on many seeds at once: a fixed number of threads take the next item in
// order until the items, or the run, end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace kv {

// Runs work(job, k) for k = 0, 1, ... n - 1 on jobs threads (job 0 to
// jobs - 1; each job's calls come one at a time, so per-job state needs no
// lock). Items are taken in increasing order; none at or past limit (which
// work may lower) is started, nor any once stop is set. The first exception
// a call throws ends the run and is rethrown here once every thread is done.
void runparallel(int jobs, int64_t n, const std::function<void(int job, int64_t k)>& work,
                 const std::atomic<bool>& stop, std::atomic<int64_t>* limit = nullptr);

// The number of threads the machine runs at once (at least 1).
int machinejobs();

}  // namespace kv
