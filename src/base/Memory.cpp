#include "base/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Memory {

void giveBack() {
#if defined(__GLIBC__)
    // Every arena, and the free pages between blocks as well as the top's.
    malloc_trim(0);
#endif
}

}  // namespace Memory
