// Memory Manager blocks on malloc and the tick clock on CLOCK_MONOTONIC.
#include "platform/macmemory/MacMemory.h"

#include <cstdlib>
#include <ctime>

namespace {
thread_local short tLastMemError = kMacMemNoErr;

Ptr allocate(long byteCount, bool clear)
{
    if (byteCount < 0) {
        tLastMemError = kMacMemFullErr;
        return nullptr;
    }
    // A zero-byte block is still a distinct, releasable block.
    size_t n = byteCount == 0 ? 1 : static_cast<size_t>(byteCount);
    void* p = clear ? std::calloc(n, 1) : std::malloc(n);
    tLastMemError = p ? kMacMemNoErr : kMacMemFullErr;
    return static_cast<Ptr>(p);
}
} // namespace

Ptr NewPtr(long byteCount) { return allocate(byteCount, false); }

Ptr NewPtrClear(long byteCount) { return allocate(byteCount, true); }

void DisposePtr(Ptr block) { std::free(block); }

short MemError() { return tLastMemError; }

uint32_t TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ticks = static_cast<uint64_t>(ts.tv_sec) * 60u + static_cast<uint64_t>(ts.tv_nsec) * 60u / 1000000000u;
    return static_cast<uint32_t>(ticks);
}
