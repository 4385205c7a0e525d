// The font reader on arbitrary ".fon" files: opening, measuring and drawing text.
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
    fuzz::write_file("media/f.fon", data, size);
    LCD_SetFont(0);
    LCD_SetFont(FONT_GetFromString("f"));
    LCD_SetFontColor(0xFFFF);
    const char *text = "Az 09\n\xC3\xA9\xE2\x82\xAC\n\xFF";
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)text, &w, &h);
    LCD_PrintStringXY(1, 1, text);
    // Code points near the ones the file's range table names.
    for (size_t i = 1; i + 1 < size && i < 64; i += 2) {
        u32 c = data[i] | data[i + 1] << 8;
        LCD_GetCharDimensions(c, &w, &h);
        LCD_PrintCharXY(100, 40, c);
    }
    LCD_SetFont(0);
    return 0;
}
