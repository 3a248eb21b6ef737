#pragma once

#include <atomic>

// Counts heap allocations made by the thread that armed the counter.
namespace alloc_counter
{
void arm();
long disarm(); // returns the allocations counted since arm()
} // namespace alloc_counter
