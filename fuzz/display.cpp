// The display settings reader on arbitrary "media/config.ini" files.
#include "fuzz_dir.h"

#include <sys/stat.h>

#include "config/display.h"
#include "screen/lcd.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    if (mkdir("media", 0755) != 0) abort();
    LCD_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("media/config.ini", data, size);
    memset(FontNames, 0, sizeof FontNames);
    CONFIG_ReadDisplay();
    // No registered font name may lead out of the media folder, and lists never get a row
    // height of 0.
    for (const char *name : FontNames)
        if (strchr(name, '/') || strchr(name, '\\') || strstr(name, "..")) __builtin_trap();
    if (Display.metrics.line_height == 0 || Display.metrics.line_space == 0) __builtin_trap();
    LCD_SetFont(Display.font[STYLE_DEFAULT].font);
    LCD_PrintStringXY(0, 0, "A");
    LCD_SetFont(0);
    return 0;
}
