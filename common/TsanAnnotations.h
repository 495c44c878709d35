#pragma once

// Hand-overs between threads that ThreadSanitizer cannot see by itself: Qt is
// not built with it, so the order that a blocking queued call or the end of a
// worker thread gives is told to it at these points. Empty in other builds.
#if defined(__SANITIZE_THREAD__)
#define KESTREL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KESTREL_TSAN 1
#endif
#endif

#ifdef KESTREL_TSAN
extern "C" void __tsan_acquire(void* aAddress);
extern "C" void __tsan_release(void* aAddress);
// Everything this thread did so far happens before a later TsanAcquire on aKey.
inline void TsanRelease(const void* aKey) { __tsan_release(const_cast<void*>(aKey)); }
inline void TsanAcquire(const void* aKey) { __tsan_acquire(const_cast<void*>(aKey)); }
#else
inline void TsanRelease(const void*) {}
inline void TsanAcquire(const void*) {}
#endif
