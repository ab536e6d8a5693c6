#include "cli.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file-size limit turns a write into an error to report, not an end.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return zolt::cli::run_cli(args, std::cout, std::cerr);
}
