// Memory Manager blocks (NewPtr, NewPtrClear, DisposePtr, MemError) and the 1/60-second
// tick clock (TickCount), for code that hands such blocks across module boundaries.
#pragma once

#include <cstdint>

// A block from NewPtr or NewPtrClear; released with DisposePtr and nothing else.
typedef char* Ptr;

// Result codes of the last allocation on this thread.
constexpr short kMacMemNoErr = 0;
constexpr short kMacMemFullErr = -108;

// A block of byteCount bytes, or null (MemError then gives -108). Negative counts fail.
Ptr NewPtr(long byteCount);
// The same, zero-filled.
Ptr NewPtrClear(long byteCount);
// Releases a block of NewPtr or NewPtrClear; null is ignored.
void DisposePtr(Ptr block);
// 0 when the last NewPtr/NewPtrClear on this thread succeeded, else -108.
short MemError();

// Ticks (1/60 second) since the system started, from the monotonic clock.
uint32_t TickCount();
