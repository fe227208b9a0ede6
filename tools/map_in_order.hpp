// Work on many items at once, results taken in the items' order: each item's work runs on
// one of several threads, and the calling thread receives the results one by one, item 0
// first, whatever order they finish in. So the output of a run is the same on one core and
// on many.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tavex::tool {

// Calls take(i, work(i)) for every i below count, take on the calling thread in rising i.
// work runs on up to `jobs` threads of their own, at most some dozens of
// items ahead of the one taken last, so that the results waiting stay few. A thread waits,
// and is woken, only when it must: with small items a wake-up for each would cost more than
// the work. With one job, or
// when no thread can be started, everything runs on the calling thread. An exception of work
// reaches the caller when its item's turn comes; one of take stops the workers first.
template <typename Work, typename Take>
void map_in_order(std::size_t count, unsigned jobs, Work work, Take take) {
  using result = decltype(work(std::size_t{0}));
  struct slot {
    std::optional<result> value;
    std::exception_ptr error;
    bool done = false;
  };
  struct shared {
    std::mutex mutex;
    std::condition_variable finished;  // a slot was filled
    std::condition_variable room;      // a result was taken, or the run stops
    std::vector<slot> slots;
    std::size_t next = 0;   // the next item to start
    std::size_t taken = 0;  // the items taken so far
    bool taker_waits = false;
    unsigned workers_waiting = 0;
    bool stopping = false;
  } state;
  state.slots.resize(count);
  const std::size_t ahead = std::max<std::size_t>(64, 16 * static_cast<std::size_t>(jobs));

  auto worker = [&state, &work, count, ahead] {
    for (;;) {
      std::size_t item = 0;
      {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (state.next >= state.taken + ahead) {
          // Far enough ahead: on again once half the way is taken.
          ++state.workers_waiting;
          state.room.wait(lock, [&] {
            return state.stopping || state.next >= count || state.next < state.taken + ahead / 2;
          });
          --state.workers_waiting;
        }
        if (state.stopping || state.next >= count) return;
        item = state.next++;
      }
      slot done;
      try {
        done.value.emplace(work(item));
      } catch (...) {
        done.error = std::current_exception();
      }
      done.done = true;
      bool wanted = false;
      {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.slots[item] = std::move(done);
        wanted = state.taker_waits && item == state.taken;
      }
      if (wanted) state.finished.notify_one();
    }
  };

  std::vector<std::thread> threads;
  if (jobs > 1 && count > 1) {
    try {
      for (unsigned i = 0; i < jobs && i < count; ++i) threads.emplace_back(worker);
    } catch (const std::system_error&) {
      // No room for more threads: those started do the work.
    }
  }
  if (threads.empty()) {
    for (std::size_t i = 0; i < count; ++i) take(i, work(i));
    return;
  }
  // The workers end, and are waited for, however the run ends.
  struct stopper {
    shared& state;
    std::vector<std::thread>& threads;
    ~stopper() {
      {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
      }
      state.room.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } stop{state, threads};
  for (std::size_t i = 0; i < count; ++i) {
    slot ready;
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      state.taker_waits = true;
      state.finished.wait(lock, [&] { return state.slots[i].done; });
      state.taker_waits = false;
      ready = std::move(state.slots[i]);
      state.slots[i] = slot{};
      state.taken = i + 1;
      wake = state.workers_waiting > 0 && state.next < state.taken + ahead / 2;
    }
    if (wake) state.room.notify_all();
    if (ready.error) std::rethrow_exception(ready.error);
    take(i, std::move(*ready.value));
  }
}

}  // namespace tavex::tool
