// Counts every heap allocation (malloc, calloc, realloc, aligned forms, and so
// every operator new) made by a thread while it has the counter armed.

#include "support/AllocCounter.h"

#include <cstddef>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool armed = false;
thread_local long count = 0;
bool trap = false; // ALLOC_TRAP=1 stops in the debugger at the first counted allocation

inline void note() noexcept
{
    if (armed)
    {
        ++count;
        if (trap)
            __builtin_trap();
    }
}
} // namespace

namespace alloc_counter
{
void arm()
{
    trap = std::getenv ("ALLOC_TRAP") != nullptr;
    count = 0;
    armed = true;
}

long disarm()
{
    armed = false;
    return count;
}
} // namespace alloc_counter

extern "C"
{
void* malloc (size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    note();
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    note();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    note();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free (void* p)
{
    __libc_free (p);
}
}
