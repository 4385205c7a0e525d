/*
 * Prepares and inspects the simulated display for the screen tests, and builds the BMP files they
 * draw. The display is read as text from SIM_LcdText(), taken afresh at each call, so a result
 * shows the screen at that moment. MakeBmp() patches a zeroed string through the little-endian
 * setters, which tests then use to spoil single fields.
 */
#include "screen_test.h"
#include "golden_screen.h"

#include "screen/lcd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

::testing::AssertionResult ScreenMatches(const char *name) {
    return MatchesGoldenFile(std::string(CORVANE_SOURCE_DIR "/tests/screen/golden/") + name + ".txt",
                             SIM_LcdText());
}

// A row of text is 128 characters and a newline, hence the 129: pixel (10, 20) is at 20 * 129 + 10
// = 2590. With x + w above 128 the newline would end up in the result.
std::vector<std::string> ScreenRect(int x, int y, int w, int h) {
    std::string text = SIM_LcdText();
    std::vector<std::string> rows;
    for (int r = y; r < y + h; r++)
        rows.push_back(text.substr((size_t)r * 129 + (size_t)x, (size_t)w));
    return rows;
}

int PixelsOn() {
    std::string text = SIM_LcdText();
    int n = 0;
    for (char c : text)
        n += c == '#';
    return n;
}

void ScreenTest::SetUp() {
    ScratchDir::SetUp();
    dir = dir_.string();
    LCD_Init();
    LCD_Clear(0);
    // The path is relative, so this has to follow the base SetUp(), which enters the scratch
    // folder.
    ASSERT_EQ(mkdir("media", 0755), 0);
}

void ScreenTest::TearDown() {
    LCD_SetFont(0);
    ScratchDir::TearDown();
}

void WriteFile(const std::string &path, const std::string &data) {
    std::ofstream(path, std::ios::binary) << data;
}

// Overwrites two bytes that must exist already; the string is not grown.
void SetLe16(std::string &data, size_t off, unsigned v) {
    data[off] = (char)(v & 0xFF);
    data[off + 1] = (char)((v >> 8) & 0xFF);
}

void SetLe32(std::string &data, size_t off, unsigned v) {
    SetLe16(data, off, v & 0xFFFF);
    SetLe16(data, off + 2, v >> 16);
}

std::string MakeBmp(const std::vector<std::string> &rows, BmpKind kind) {
    unsigned h = (unsigned)rows.size(), w = h ? (unsigned)rows[0].size() : 0;
    // Rows are padded to a multiple of four bytes: 7 pixels take 14 bytes, stored as 16.
    unsigned row_len = (w * 2 + 3) & ~3u;
    const unsigned data_off = 70;
    std::string bmp(data_off + row_len * h, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    SetLe32(bmp, 2, (unsigned)bmp.size());
    SetLe32(bmp, 10, data_off);
    SetLe32(bmp, 14, 56);
    SetLe32(bmp, 18, w);
    SetLe32(bmp, 22, h);
    SetLe16(bmp, 26, 1);
    SetLe16(bmp, 28, 16);
    SetLe32(bmp, 30, kind == BmpKind::Opaque555 ? 0 : 3);
    if (kind == BmpKind::Transparent) {
        SetLe32(bmp, 54, 0x7C00);
        SetLe32(bmp, 58, 0x3E0);
        SetLe32(bmp, 62, 0x1F);
        SetLe32(bmp, 66, 0x8000);
    } else if (kind == BmpKind::Opaque565) {
        SetLe32(bmp, 54, 0xF800);
        SetLe32(bmp, 58, 0x7E0);
        SetLe32(bmp, 62, 0x1F);
    }
    for (unsigned r = 0; r < h; r++) {
        size_t base = data_off + (size_t)(h - 1 - r) * row_len; // rows stored bottom-up
        for (unsigned c = 0; c < w; c++) {
            // Vary the colours of each kind: the reader looks at colour bits. Paper needs the top
            // bit of every channel; pure red lacks two of them and is ink.
            bool odd = (r + c) & 1;
            // In 5-6-5, 0x7BEF is the brightest grey with every channel's top bit clear, and the
            // paper 0x8410 has only those top bits set.
            static const unsigned inks[] = {0x0000, 0x7BEF, 0xF800};
            unsigned p;
            char ch = rows[r][c];
            // Here bit 15 makes a pixel opaque. '-' leaves it clear under white or black, '.' is
            // that bit alone, and '#' adds colour, down to a single blue bit in 0x8001.
            if (kind == BmpKind::Transparent)
                p = ch == '-' ? (odd ? 0x7FFF : 0x0000) : ch == '#' ? (odd ? 0x8001 : 0xFFFF) : 0x8000;
            else
                p = ch == '#' ? inks[(r + c) % 3] : (odd ? 0x8410 : 0xFFFF);
            SetLe16(bmp, base + 2 * c, p);
        }
        // Padding bytes hold junk, which the reader must skip.
        for (size_t pad = base + 2 * w; pad < base + row_len; pad++)
            bmp[pad] = (char)0x5A;
    }
    return bmp;
}
