/*
 * Entry point: runs RunKotobane on the command line and returns its exit code.
 */
#include "app/Application.h"

using namespace kotobane;

int main(int argc, char** argv) {
    return RunKotobane(argc, argv);
}
