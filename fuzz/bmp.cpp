// The BMP reader on arbitrary files: sizes, the transparency check, whole pictures and windows.
#include "fuzz_dir.h"

#include <sys/stat.h>

#include "screen/lcd.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::enter_scratch_dir();
    if (mkdir("media", 0755) != 0) abort();
    LCD_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::write_file("f.bmp", data, size);
    u16 w = 0, h = 0;
    LCD_ImageDimensions("f.bmp", &w, &h);
    LCD_ImageIsTransparent("f.bmp");
    LCD_DrawImageFromFile(3, 2, "f.bmp");
    // Windows taken from the reserved header bytes, so that they follow the file.
    if (size >= 10) {
        s16 ww = (s16)(data[6] | data[7] << 8), wh = (s16)(data[8] | data[9] << 8);
        LCD_DrawWindowedImageFromFile(data[6], data[7], "f.bmp", ww, wh, data[8], data[9]);
        LCD_DrawWindowedImageFromFile(0, 0, "f.bmp", (s16)(w / 2 + 1), (s16)(h / 2 + 1), w / 3, h / 3);
    }
    return 0;
}
