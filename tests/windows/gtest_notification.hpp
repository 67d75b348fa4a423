// googletest's thread-start notification, for the win32 thread model whose standard library has no
// std::mutex. Only googletest's own thread tests wait on it; the engine's tests run on one thread.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
  public:
    void Notify() { notified_ = true; }
    void WaitForNotification() {
        while (!notified_) {
        }
    }

  private:
    volatile bool notified_ = false;
};

} // namespace testing::internal
