// Prints a random varo10-sim script for a seed: monkey-script SEED [VIRTUAL_MS].
#include "monkey_script.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fputs("usage: monkey-script SEED [VIRTUAL_MS]\n", stderr);
        return 2;
    }
    uint32_t seed = (uint32_t)strtoul(argv[1], nullptr, 10);
    uint32_t ms = argc > 2 ? (uint32_t)strtoul(argv[2], nullptr, 10) : 120000;
    fputs(monkey::make_script(seed, ms).c_str(), stdout);
    return 0;
}
