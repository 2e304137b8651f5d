// For the tests of code that falls back to one thread where none can start:
// caps this process's address space at what it holds now plus `headroom`
// bytes, so that a thread's stack no longer fits, and checks that it worked.
// Only for a child process of its own: nothing undoes the cap.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace lumvex::testing {

// Between fork and exec of the child that will call LeaveNoRoomForThreads:
// its threads' stacks (the C library sizes them by this limit when the
// program starts) become 64 MiB, so that a cap far below that still leaves
// the child ample room for its own blocks.
inline void BigThreadStacksAfterExec()
{
    const struct rlimit r = {rlim_t{64} << 20, rlim_t{64} << 20};
    setrlimit(RLIMIT_STACK, &r);
}

inline void LeaveNoRoomForThreads(rlim_t headroom)
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    ASSERT_TRUE(statm && std::fscanf(statm, "%lu", &pages) == 1);
    std::fclose(statm);
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const struct rlimit r = {limit, limit};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &r), 0);
    bool started = true;
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        started = false;
    }
    ASSERT_FALSE(started) << "a thread could still start";
}

}  // namespace lumvex::testing
