#pragma once
// Running a system program without a shell: the arguments reach it as
// they are, so no file name can change what is run.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs argv[0] (looked up in PATH) with argv, standard input and error on
// /dev/null, and hands its standard output to on_output in pieces of at
// most 256 bytes as they come (output is discarded when on_output is
// empty). The program starts with no signal blocked and every signal at
// its default action. Returns the exit status when the program ended normally; -1 when
// it could not be started or was ended by a signal.
int program_run(const std::vector<std::string> &argv,
                const std::function<void(const char *data, size_t size)> &on_output = {});
