// The shared page memory.
#include "gui/pagemem.h"

struct gui_objs gui_objs;
struct pagemem pagemem;
