// The least an idle emulator can cost on this machine: a program that does nothing but wake on
// the 5 ms grid the tick's 5 ms class runs on, for the seconds given (default 60). script/bench-emu
// measures it beside the emulator, so that the emulator's own share of its idle CPU can be told
// apart from what the machine charges for the wakes alone (large on some virtual machines).
#include <time.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    long seconds = argc > 1 ? strtol(argv[1], nullptr, 10) : 60;
    if (seconds <= 0) {
        fprintf(stderr, "usage: idle-floor [SECONDS]\n");
        return 2;
    }
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    for (long i = 0; i < seconds * 200; i++) {
        at.tv_nsec += 5000000;
        if (at.tv_nsec >= 1000000000) {
            at.tv_nsec -= 1000000000;
            at.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    return 0;
}
