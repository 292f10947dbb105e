// Dispatch queues, as far as the system uses them: the main queue, serial
// queues, async and after (and sync, for harnesses).
//
// - The main queue is FIFO and runs on the main thread (NSRunLoop.h), one
//   block per loop task: the run loop pumps it, and so does every nested
//   (modal) run.
// - A serial queue runs its blocks one after another, in order, on a thread
//   of its own that lives while the queue has work; the process may end
//   while one runs.
// - dispatch_after hands the block to its queue once the time has come
//   (steady clock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct dispatch_queue_s;
using dispatch_queue_t = std::shared_ptr<dispatch_queue_s>;
using dispatch_block_t = std::function<void()>;
using dispatch_time_t = std::uint64_t;  // nanoseconds of the steady clock
using dispatch_queue_attr_t = const struct dispatch_queue_attr_s *;

inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = nullptr;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
inline constexpr std::int64_t NSEC_PER_SEC = 1000000000;
inline constexpr std::int64_t NSEC_PER_MSEC = 1000000;
inline constexpr std::int64_t NSEC_PER_USEC = 1000;

dispatch_queue_t dispatch_get_main_queue();
// A new serial queue (attr: DISPATCH_QUEUE_SERIAL; the label may be null).
dispatch_queue_t dispatch_queue_create(const char *label, dispatch_queue_attr_t attr);
const char *dispatch_queue_get_label(const dispatch_queue_t &queue);

// Queues the block; returns at once. A null queue or block does nothing.
void dispatch_async(const dispatch_queue_t &queue, dispatch_block_t block);
// Queues the block and waits until it has run. On the queue's own thread
// (where the platform would deadlock) the block runs at once.
void dispatch_sync(const dispatch_queue_t &queue, const dispatch_block_t &block);
// when + delta nanoseconds; DISPATCH_TIME_NOW is now, FOREVER stays FOREVER.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);
// Queues the block on the queue at the time (never for FOREVER).
void dispatch_after(dispatch_time_t when, const dispatch_queue_t &queue, dispatch_block_t block);
