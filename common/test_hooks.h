// What the tests can make a write do, through the environment, in a build
// with the tests (HELMET_TEST_HOOKS, on with HELMET_TESTS; test_hooks.cpp).
// A build without them (the Debian package, make install, the web page)
// links test_hooks_none.cpp, which reads nothing and changes nothing.
//
//   HELMET_TEST_WRITE_PAUSE_MS  milliseconds to pause at each point of a
//                               write where a test makes writers meet or
//                               interrupts one (replace_file.cpp)
//   HELMET_TEST_LOCK_WAIT_MS    how long a reader or a writer in place
//                               waits for another's lock, instead of 10 s
#pragma once

// Pauses for HELMET_TEST_WRITE_PAUSE_MS, when set.
void pause_in_write();

// HELMET_TEST_LOCK_WAIT_MS when set, else standard.
int lock_wait_milliseconds(int standard);
