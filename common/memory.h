// The process's heap as the platform keeps it.
#pragma once

// Hands the heap's free pages back to the system where the C library keeps
// them otherwise (glibc keeps freed small blocks resident); elsewhere nothing.
void giveBackFreedMemory();
