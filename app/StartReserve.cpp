// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "StartReserve.h"

#include <QSemaphore>
#include <QThreadPool>

#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace Tekmira::StartReserve {

namespace {

// Threads in each of Qt's image pools: the program's pictures are small,
// two share any piece of work well enough.
constexpr int PoolThreads = 2;
// Qt's own pool for images, where this Qt has one beside the global pool
// (Qt 6.4 has not): private, so looked up by the names Qt has given it,
// QThreadPoolPrivate::qtGuiInstance() up to 6.8 and
// QGuiApplicationPrivate::qtGuiThreadPool() since (6.11). Should a later
// Qt name it otherwise, the pool's first thread that cannot be created
// ends the program with its line instead of a window that waits for it.
constexpr const char* ImagePoolNames[] = {
    "_ZN18QThreadPoolPrivate13qtGuiInstanceEv",
    "_ZN22QGuiApplicationPrivate15qtGuiThreadPoolEv",
};

using PoolFunction = QThreadPool* (*)();

PoolFunction imagePoolFunction()
{
    for (const char* name : ImagePoolNames) {
        if (void* found = ::dlsym(RTLD_DEFAULT, name))
            return reinterpret_cast<PoolFunction>(found);
    }
    return nullptr;
}

QThreadPool* imagePool()
{
    const PoolFunction pool = imagePoolFunction();
    return pool ? pool() : nullptr;
}

bool hasImagePool()
{
    return imagePoolFunction() != nullptr;
}

// Threads the program runs beside the main one: the window system's event
// queue, the accessibility bus's, and the pools'; one more for good
// measure.
int threadsWanted()
{
    return 1 + 1 + (hasImagePool() ? 2 : 1) * PoolThreads + 1;
}
// Descriptors free at start: what the start itself takes (the display, the
// buses, each thread's wakeup, the signal pipe, the fonts' files) and what
// a save or a drag takes at once, with room to spare.
constexpr int Descriptors = 40;

// The numbers below the soft limit that no open file holds, up to wanted.
int freeDescriptors(rlim_t limit, int wanted)
{
    int found = 0;
    for (rlim_t fd = 0; fd < limit && fd <= rlim_t(INT_MAX) && found < wanted; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0 && errno == EBADF)
            ++found;
    }
    return found;
}

} // namespace

bool descriptors()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    const int found = freeDescriptors(limit.rlim_cur, Descriptors);
    if (found >= Descriptors)
        return true;
    // Only as far as needed: the programs we start inherit the limit.
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_cur + rlim_t(Descriptors - found);
    if (limit.rlim_max != RLIM_INFINITY && raised.rlim_cur > limit.rlim_max)
        raised.rlim_cur = limit.rlim_max;
    if (raised.rlim_cur <= limit.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return false;
    return freeDescriptors(raised.rlim_cur, Descriptors) >= Descriptors;
}

namespace {

// Holds its thread until the start's check lets them all go.
struct Gate {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t open = PTHREAD_COND_INITIALIZER;
    bool opened = false;
};

void* waitAtGate(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    ::pthread_mutex_lock(&gate->mutex);
    while (!gate->opened)
        ::pthread_cond_wait(&gate->open, &gate->mutex);
    ::pthread_mutex_unlock(&gate->mutex);
    return nullptr;
}

} // namespace

// With the stacks Qt gives them (the default).
bool threads()
{
    // Under an address-space limit (ulimit -v) every thread's own malloc
    // arena, 64 MB of address space reserved at once, crowds out what the
    // window needs: which allocation then fails depends on the limit's
    // value, and Qt's X11 window icon does not survive one (SIGSEGV). The
    // program's threads do little: one arena serves them all.
    struct rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
    Gate gate;
    std::vector<pthread_t> started;
    const int wanted = threadsWanted();
    for (int i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, &waitAtGate, &gate) != 0)
            break;
        started.push_back(thread);
    }
    ::pthread_mutex_lock(&gate.mutex);
    gate.opened = true;
    ::pthread_cond_broadcast(&gate.open);
    ::pthread_mutex_unlock(&gate.mutex);
    for (const pthread_t thread : started)
        ::pthread_join(thread, nullptr);
    return int(started.size()) == wanted;
}

namespace {

// Starts count threads in pool now and keeps them for good: each takes a
// piece that waits until all have started, so none is left to share.
bool fill(QThreadPool* pool, int count)
{
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(count);
    // Shared with the pieces: one whose thread never came may outlive this.
    const auto started = std::make_shared<QSemaphore>();
    const auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    }
    // A thread that could not be created never takes its piece.
    const bool all = started->tryAcquire(count, 10000);
    go->release(count);
    return all;
}

} // namespace

bool startPools()
{
    bool all = fill(QThreadPool::globalInstance(), PoolThreads);
    if (QThreadPool* pool = imagePool())
        all = fill(pool, PoolThreads) && all;
    return all;
}

} // namespace Tekmira::StartReserve
