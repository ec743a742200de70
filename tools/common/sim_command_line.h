#pragma once
// The MCM simulator's command lines: split into words the one way, so that
// whoever checks a line before sending it sees the command the simulator
// will run.

#include <string>
#include <vector>

// The words of a command line, split at any run of white space (blanks,
// tabs, line ends), without empty words.
std::vector<std::string> sim_command_words(const std::string &line);
