/*
 * Spreads numbered items over threads that draw from one shared counter. A failure in a call or in
 * starting a thread raises a shared flag, the loops finish their current items, and the first
 * error is rethrown after the joins.
 */
#include "app/parallel.h"

#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/errors.h"

namespace kv {

void runparallel(int jobs, int64_t n, const std::function<void(int job, int64_t k)>& work,
                 const std::atomic<bool>& stop, std::atomic<int64_t>* limit) {
  std::atomic<int64_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorlock;
  auto loop = [&](int job) {
    for (;;) {
      if (stop.load() || failed.load()) return;
      // The atomic step gives each k to one thread only. Stop and failure are tested before it, so
      // an item is never taken and then dropped because of them.
      const int64_t k = next.fetch_add(1);
      if (k >= n || (limit && k >= limit->load())) return;
      try {
        work(job, k);
      } catch (...) {
        std::lock_guard<std::mutex> hold(errorlock);
        if (!error) error = std::current_exception();
        failed = true;
        return;
      }
    }
  };
  if (jobs < 1) jobs = 1;
  std::vector<std::thread> threads;
  for (int job = 1; job < jobs; ++job) {
    try {
      threads.emplace_back(loop, job);
    } catch (const std::system_error& e) {
      // The machine gives no more threads (a process limit, memory): the
      // jobs started finish what they took, and the run ends with the reason.
      std::lock_guard<std::mutex> hold(errorlock);
      if (!error)
        error = std::make_exception_ptr(refusal("Система не дала запустить поток " + std::to_string(job + 1) + " из " +
                                                std::to_string(jobs) + " (" + e.what() +
                                                "): работа остановлена. Уменьшите --jobs."));
      failed = true;
      break;
    }
  }
  // The calling thread serves as job 0, so one job starts no thread.
  loop(0);
  // The threads use this function's locals by reference, so all must end before it returns or
  // throws.
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

int machinejobs() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace kv
