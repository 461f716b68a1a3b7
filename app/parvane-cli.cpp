/*
 * Passes the arguments and standard streams to CliMain and exits with its result.
 */
#include "cli/CliCommands.h"

#include <iostream>

int main(int argc, char** argv)
{
    return parvane::cli::CliMain(argc, argv, std::cout, std::cerr);
}
