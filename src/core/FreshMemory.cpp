#include "core/FreshMemory.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace FreshMemory {

void Prepare(void *start, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // Whole pages inside the block only; a system without the call maps them
    // as they are written, as always.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (std::uintptr_t(start) + page - 1) / page * page;
    const std::uintptr_t to = (std::uintptr_t(start) + bytes) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(start);
    Q_UNUSED(bytes);
#endif
}

void *MapBlock(std::size_t bytes)
{
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return mapped;
}

void UnmapBlock(void *block, std::size_t bytes)
{
    munmap(block, bytes);
}

} // namespace FreshMemory
