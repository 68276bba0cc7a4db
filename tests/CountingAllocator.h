// CountingAllocator: linked into a test program, it replaces the global allocation functions
// with ones that count every allocation, so that a test can show that a step takes nothing
// from the heap: read the count before and after, and compare.
#pragma once

/// Allocations through operator new (every form) since the program started.
long heapAllocations();
