// Entry point of renumber: one run in the current folder, on the console. Arguments are ignored.
#include <iostream>

#include "renumber_run.h"

int main() { return renumber::renumber_run(".", std::cin, std::cout); }
