// The studio makes a scene's run again at every paused edit: its pool, vertex buffers and the
// device's pictures are freed and asked for anew, at the same sizes each time.
#pragma once

namespace apestudio {

// Keeps freed blocks of up to 32 MB in the process, and up to 64 MB free at the heap's top,
// instead of handing them back to the system. Handed back, each came back as fresh pages, every
// one faulted in and zeroed again: about 8% of the processor time of a paused edit at frame 300
// of the fountain. Blocks beyond those sizes still go back. Call once, before any thread starts.
void KeepFreedMemoryForReruns();

}  // namespace apestudio
