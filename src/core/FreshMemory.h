#pragma once

#include <cstddef>
#include <new>

namespace FreshMemory {

// Maps the pages of a block about to be filled at once in one call, where
// the system can, instead of taking one fault per page as each is first
// written: for large blocks of rows built in one go.
void Prepare(void *start, std::size_t bytes);

// A block of bytes mapped from the system, and handed back whole: a large
// array made and freed at once (a sort's keys) leaves no room behind it in
// the heap. Throws std::bad_alloc when the system has none.
void *MapBlock(std::size_t bytes);
void UnmapBlock(void *block, std::size_t bytes);

// An allocator for such arrays: blocks of kMapped bytes and more are
// mapped, smaller ones come from the heap.
template <class T>
struct MappedAllocator
{
    using value_type = T;
    static constexpr std::size_t kMapped = std::size_t(1) << 17;
    MappedAllocator() = default;
    template <class U>
    MappedAllocator(const MappedAllocator<U> &) // NOLINT(google-explicit-constructor)
    {
    }
    T *allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        return static_cast<T *>(bytes < kMapped ? ::operator new(bytes) : MapBlock(bytes));
    }
    void deallocate(T *at, std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kMapped)
            ::operator delete(at);
        else
            UnmapBlock(at, bytes);
    }
    template <class U>
    bool operator==(const MappedAllocator<U> &) const
    {
        return true;
    }
};

} // namespace FreshMemory
