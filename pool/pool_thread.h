#pragma once
// A thread of the pool, created with a chosen stack reservation. Tests can make creation
// fail through a hook, so that the pool's handling of failed creations runs for real.
#include <cstddef>
#include <functional>
#include <pthread.h>

enum class ThreadRole { Manager, Worker };

class PoolThread {
public:
    // Returns true to make this creation fail; called on the creating thread.
    using CreateFault = bool (*)(ThreadRole role);
    static void setCreateFault(CreateFault hook);

    // The smallest stack a thread can be given here; larger than 8192 on Linux, and
    // larger still under the sanitizers, whose own frames live on the same stack.
    static std::size_t minimumStackSize();

    PoolThread() = default;
    PoolThread(const PoolThread&) = delete;
    PoolThread& operator=(const PoolThread&) = delete;
    ~PoolThread();

    // stackBytes 0: the system default. Returns false when the thread could not be created.
    bool start(ThreadRole role, std::size_t stackBytes, std::function<void()> body);
    // Creates a thread that nobody joins.
    static bool launch(ThreadRole role, std::size_t stackBytes, std::function<void()> body);

    bool joinable() const { return joinable_; }
    void join();
    void detach();

private:
    pthread_t handle_{};
    bool joinable_ = false;
};
