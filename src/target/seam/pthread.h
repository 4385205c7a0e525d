// The C++ library's own thread support reads this header (it defines __GTHREADS first);
// firmware code may not (see guard.h).
#if !defined(__GTHREADS)
#error "<pthread.h> is for the host layer; firmware code includes target.h"
#endif
#include_next <pthread.h>
