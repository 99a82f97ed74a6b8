// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/ProcessMemory.h"

#include <malloc.h>

namespace korvelin {

void tuneProcess() {
    // Buffers of a megabyte and more (list pages, their text, their links) come from their own
    // mappings and go back to the system when freed. By default the threshold rises with the
    // largest buffer freed, after which such buffers stay in the threads' heaps: an endless
    // list of fat pages then held twice the memory it used.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void giveBackFreedMemory() {
    ::malloc_trim(0);
}

}  // namespace korvelin
