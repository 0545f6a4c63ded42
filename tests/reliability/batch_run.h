// Running the built programs many times over: a batch of runs side by side,
// each with its own folder, environment and an optional SIGKILL after a
// delay. test_support::run_program runs one program at a time; the
// hostile-input tables and the kill tests run thousands, so they run
// several at once here, each started as every test starts its programs
// (test_support::Child), with the same results.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace batch_run {

struct Job {
    std::string program;                     // path of the program
    std::vector<std::string> args;           // args[0] is the name the program sees
    std::string cwd;                         // empty: the test's own
    std::map<std::string, std::string> env;  // set on top of the test's environment
    long kill_after_us = -1;                 // SIGKILL this long after the start; -1: never
};

// How many runs go side by side: the cores this process may use, at least 2.
std::size_t parallel_runs();

// Runs every job, parallel_runs() at a time,
// standard input empty. A job still running after timeout_seconds is killed
// and marked timed_out. The results come in the order of the jobs.
std::vector<test_support::RunResult> run_jobs(const std::vector<Job>& jobs,
                                              int timeout_seconds = 60);

// How long the jobs take when run side by side, without any kill, in
// microseconds.
long measure_us(const std::vector<Job>& jobs);

// A helper built beside the tests: sets the limits given, then runs the
// program (see limited_run.cpp).
std::string limited_run_path();

}  // namespace batch_run
