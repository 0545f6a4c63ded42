// What the programs' command lines share: the --help and --version answers
// that every program of the toolset gives, and whole numbers.
#pragma once

#include "common/version.h"

// When the only argument is "--help", prints help_text (which holds the usage
// line; a missing final newline is added) to standard output; when it is
// "--version", prints "<program> (helmet toolset) <version>", with <program>
// the last path component of argv[0] and <version> TOOLSET_VERSION. Returns
// true after either, and the caller then ends with status 0. Any other
// command line, including these options beside other arguments, gives false
// and prints nothing.
bool answer_info_option(int argc, char** argv, const char* help_text);

// True when the environment variable HELMET_MESSAGE_BOX is "off": a window
// program then shows none of its failures in a message box, for the tests
// and the wrappers that read its standard error.
bool message_boxes_off();

// Whole decimal numbers min..max and nothing else: no sign, space, suffix
// or more than six digits. On success value is set and true is returned;
// otherwise value is left alone.
bool parse_whole_number(const char* text, int min, int max, int& value);
