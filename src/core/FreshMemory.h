#pragma once

#include <cstddef>

namespace FreshMemory {

// Maps the pages of a block about to be filled at once in one call, where
// the system can, instead of taking one fault per page as each is first
// written: for large blocks of rows built in one go.
void Prepare(void *start, std::size_t bytes);

} // namespace FreshMemory
