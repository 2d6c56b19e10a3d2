#include "pool/pool_thread.h"

#include <atomic>
#include <climits>
#include <sys/resource.h>
#include <unistd.h>

namespace {
std::atomic<PoolThread::CreateFault> createFault{nullptr};

void* threadMain(void* argument)
{
    auto* body = static_cast<std::function<void()>*>(argument);
    (*body)();
    delete body;
    return nullptr;
}

// Workers run a little below the thread that owns the pool. A job's driver on the GUI
// thread wakes every millisecond to post the next task; with every core busy decoding, it
// would otherwise queue behind the workers it feeds, and the window would answer late.
// On Linux this call sets the calling thread's niceness alone.
void runBelowOwner()
{
#ifdef __linux__
    const int current = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, 0, current + 5);
#endif
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t sanitizerFloor = 1024 * 1024;
#else
constexpr std::size_t sanitizerFloor = 0;
#endif
} // namespace

void PoolThread::setCreateFault(CreateFault hook)
{
    createFault.store(hook);
}

std::size_t PoolThread::minimumStackSize()
{
    long platform = sysconf(_SC_THREAD_STACK_MIN);
    std::size_t minimum = platform > 0 ? static_cast<std::size_t>(platform) : PTHREAD_STACK_MIN;
    return minimum > sanitizerFloor ? minimum : sanitizerFloor;
}

PoolThread::~PoolThread()
{
    detach();
}

static bool createThread(ThreadRole role, std::size_t stackBytes, std::function<void()> body, pthread_t& handle)
{
    if (PoolThread::CreateFault hook = createFault.load(); hook && hook(role))
        return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool ok = true;
    if (stackBytes > 0) {
        const std::size_t minimum = PoolThread::minimumStackSize();
        ok = pthread_attr_setstacksize(&attributes, stackBytes < minimum ? minimum : stackBytes) == 0;
    }
    if (role == ThreadRole::Worker)
        body = [inner = std::move(body)] {
            runBelowOwner();
            inner();
        };
    auto* owned = new std::function<void()>(std::move(body));
    if (ok)
        ok = pthread_create(&handle, &attributes, threadMain, owned) == 0;
    pthread_attr_destroy(&attributes);
    if (!ok)
        delete owned;
    return ok;
}

bool PoolThread::start(ThreadRole role, std::size_t stackBytes, std::function<void()> body)
{
    if (joinable_)
        return false;
    joinable_ = createThread(role, stackBytes, std::move(body), handle_);
    return joinable_;
}

bool PoolThread::launch(ThreadRole role, std::size_t stackBytes, std::function<void()> body)
{
    pthread_t handle;
    if (!createThread(role, stackBytes, std::move(body), handle))
        return false;
    pthread_detach(handle);
    return true;
}

void PoolThread::join()
{
    if (joinable_) {
        pthread_join(handle_, nullptr);
        joinable_ = false;
    }
}

void PoolThread::detach()
{
    if (joinable_) {
        pthread_detach(handle_);
        joinable_ = false;
    }
}
