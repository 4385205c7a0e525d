// Put in front of every firmware source by the build, with this folder first on its include
// path. The firmware talks to the outside world through target.h only: the window toolkit, the
// sound library, threads and host time are the hosts' business, and an include of any of them
// in firmware code stops the build here instead of working by habit.
#pragma once

// The window toolkit's and the sound library's own names: their headers cannot be read past
// these, whichever of their files is included.
#pragma GCC poison Fl Fl_Widget Fl_Color Fl_Window fl_draw
#pragma GCC poison Pa_Initialize PaStream PaError PaStreamCallback
