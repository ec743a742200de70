/*
 * Reads words by stream extraction, so an empty or blank line gives an empty vector.
 */
#include "sim_command_line.h"

#include <sstream>

std::vector<std::string> sim_command_words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}
