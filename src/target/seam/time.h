// Only the C++ library's thread support, through <pthread.h>, gets host time here; firmware
// code reads the time through CLOCK_getms (see guard.h).
#if !defined(__GTHREADS)
#error "<time.h> is for the host layer; firmware code includes target.h"
#endif
#include_next <time.h>
