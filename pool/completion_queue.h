#pragma once
// The pool's completion queue: packets handed out first in, first out, with a blocking
// take that has a time-out. A closed queue drops what it holds and refuses posts and takes.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct TaskPacket {
    std::int32_t arg1 = 0;
    std::int32_t arg2 = 0;
    std::uintptr_t routine = 0;
};

enum class TakeResult { Taken, TimedOut, Failed };

class CompletionQueue {
public:
    CompletionQueue() = default;
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // Empty and accepting, for a new cycle.
    void open();
    // Drops every packet and fails every waiting and later take.
    void close();

    bool post(const TaskPacket& packet);
    // timeoutMs below 0 waits without a limit.
    TakeResult take(TaskPacket& packet, int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TaskPacket> packets_;
    int waiters_ = 0;
    bool closed_ = true;
};
