// The sound device is SOUND_* (see guard.h).
#error "<portaudio.h> is for the host layer; firmware code includes target.h"
