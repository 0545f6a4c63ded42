// Running out of memory with the program's own message.
//
// The C++ runtime needs memory of its own to report a failed allocation
// (the std::bad_alloc object), and a program at its memory limit may not get
// it: new (std::nothrow) itself then ends in std::terminate, as it waits
// for that exception inside. keep_memory_reserve sets a small block aside
// and has operator new, when an allocation fails, give that block back
// before it throws, so that every failed allocation reaches the program's
// own handling: a null pointer from new (std::nothrow), or a std::bad_alloc
// for the program to catch. The runtime calls the handler it installs; it
// is the one way to act inside operator new.
#pragma once

// Sets the block aside; false when even that fails, and the program then
// ends with its memory message.
bool keep_memory_reserve();
