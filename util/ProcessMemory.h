// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace korvelin {

// Sets how the process's heap behaves; called once, first thing in main().
void tuneProcess();
// Hands what the heaps hold freed back to the system.
void giveBackFreedMemory();

}  // namespace korvelin
