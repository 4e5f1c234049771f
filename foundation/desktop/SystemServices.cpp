// The memory check run before memory-hungry steps.
#include "foundation/OSXServices.h"

#include "foundation/logz.h"

#include <unistd.h>

#include <cstdlib>

namespace {
constexpr size_t kMemoryCheckBlock = 24u * 1024u * 1024u;
constexpr int kMemoryCheckBlocks = 2;
} // namespace

int64_t SystemServices::checkOutOfMemory(qorOSWindow*) { return checkOutOfMemory(); }

int64_t SystemServices::checkOutOfMemory()
{
    // Volatile, so the compiler cannot drop an allocation whose block is never used.
    void* volatile blocks[kMemoryCheckBlocks] = {nullptr, nullptr};
    int obtained = 0;
    for (; obtained < kMemoryCheckBlocks; ++obtained) {
        blocks[obtained] = std::malloc(kMemoryCheckBlock);
        if (!blocks[obtained])
            break;
    }
    if (obtained == kMemoryCheckBlocks) {
        for (void* block : blocks)
            std::free(block);
        return 0;
    }
    if (blocks[0])
        std::free(blocks[0]);
    SystemWidgets::messageBox_Ok("Out Of Memory", "The application will Quit");
    logz memoryLog("Memory Check", "", true, "", 0);
    memoryLog.printf("Not enough memory to allocate %d after %d\n",
                     static_cast<int>(kMemoryCheckBlock * kMemoryCheckBlocks), obtained);
    // A failure status, so whoever started the program learns that it did not end well.
    _exit(kOutOfMemoryExitStatus);
}
