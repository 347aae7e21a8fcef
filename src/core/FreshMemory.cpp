#include "core/FreshMemory.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

} // namespace FreshMemory
