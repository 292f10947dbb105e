// The few Core Foundation notions the SystemConfiguration calls take: the
// allocator argument (ignored) and CFRelease for references held as
// shared_ptr (it drops the caller's reference).
#pragma once

#include <memory>

using Boolean = bool;
using CFAllocatorRef = const struct __CFAllocator *;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

template <class T> void CFRelease(std::shared_ptr<T> &ref) { ref.reset(); }
