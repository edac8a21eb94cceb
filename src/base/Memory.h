#pragma once
// Handing freed memory back to the system. A large record read on a pool
// thread and dropped on another leaves its pages with the allocator, in the
// pool thread's arena, for as long as one small block above them lives.

namespace Memory {

// Returns the allocator's free pages in every arena to the system; does
// nothing where the C library offers no such call.
void giveBack();

}  // namespace Memory
