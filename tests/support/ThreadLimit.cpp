// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD: with TEKMIRA_THREADS=N,
// no more than N threads (the main one among them) may be alive at once, as
// under a process limit (ulimit -u) or an address-space limit (ulimit -v)
// that leaves room for no more stacks. A thread beyond them is not created
// (EAGAIN), whoever asks for it.
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <pthread.h>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
const Create realCreate = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
const int allowed = [] {
    const char* value = std::getenv("TEKMIRA_THREADS");
    return value ? std::atoi(value) : 0;
}();
std::atomic<int> alive = 1;

// Counts its thread out however the thread ends.
struct Leaving {
    bool counted = false;
    ~Leaving()
    {
        if (counted)
            --alive;
    }
};
thread_local Leaving leaving;

struct Start {
    void* (*routine)(void*);
    void* argument;
};

void* started(void* argument)
{
    const Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    leaving.counted = true;
    return start.routine(start.argument);
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    if (allowed <= 0)
        return realCreate(thread, attributes, routine, argument);
    if (++alive > allowed) {
        --alive;
        return EAGAIN;
    }
    const int made = realCreate(thread, attributes, &started, new Start{routine, argument});
    if (made != 0)
        --alive;
    return made;
}
