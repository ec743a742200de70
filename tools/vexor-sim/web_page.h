#pragma once
// The simulator's page: the live display, its keys, the boat's controls and
// the bus trace, in one HTML document with its style and script.

#include <string>

const std::string &web_page_html();
