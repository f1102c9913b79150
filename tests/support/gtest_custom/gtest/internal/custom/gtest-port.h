// GoogleTest's own hook for port settings, taken in place of its empty one when gtest is
// built with MinGW-w64's win32 thread model.
//
// That model's C++ library has no std::mutex or std::condition_variable, and gtest 1.12
// needs them for one class only: Notification, with which its own tests of threads hold
// a new thread until it may start. Our tests run on one thread; this Notification waits
// on an atomic flag instead. gtest's locks on Windows are its own and stay as they are.
#pragma once
#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    void Notify() { notified.store(true, std::memory_order_release); }
    void WaitForNotification() {
        while (!notified.load(std::memory_order_acquire)) {}
    }

private:
    std::atomic<bool> notified{false};
};

}  // namespace testing::internal
