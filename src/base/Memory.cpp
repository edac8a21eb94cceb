#include "base/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Memory {

void giveBack() {
#if defined(__GLIBC__)
    // The free pages between blocks in every arena, and the main heap's top.
    malloc_trim(0);
#endif
}

}  // namespace Memory
