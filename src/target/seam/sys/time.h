// Firmware code reads the time through CLOCK_getms (see guard.h).
#error "<sys/time.h> is for the host layer; firmware code includes target.h"
