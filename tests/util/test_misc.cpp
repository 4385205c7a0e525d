// The small helpers: CRC, UTF-8, string copy, number parsing, random generator, console ring.
#include "common.h"
#include "debuglog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

TEST(Crc, StandardCheckValues) {
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc("", 0), 0u);
    const u8 zeros[4] = {};
    EXPECT_EQ(Crc(zeros, 4), 0x2144DF1Cu);
    EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Utf8, DecodesAndAlwaysAdvances) {
    const struct {
        const char *bytes;
        u32 want;
        int advance;
    } cases[] = {
        {"A", 'A', 1},
        {"", 0, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\xC3\xE9", 0xE9, 2}, // the top bits of a follow byte are not checked
        {"\x80", 0xFFFD, 1},   // bytes that start no sequence go alone
        {"\xBFx", 0xFFFD, 1},
        {"\xFE", 0xFFFD, 1},
        {"\xFF\x80", 0xFFFD, 1},
        {"\xC3", 0xFFFD, 1}, // cut by the end of the text: stops on the terminator
        {"\xE2\x82", 0xFFFD, 2},
        {"\xF0\x9F\x98", 0xFFFD, 3},
    };
    for (const auto &c : cases) {
        u32 ch = 0x12345;
        const char *next = utf8_to_u32(c.bytes, &ch);
        EXPECT_EQ(ch, c.want) << "bytes " << testing::PrintToString(c.bytes);
        EXPECT_EQ(next - c.bytes, c.advance) << "bytes " << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, WalksAMixedText) {
    const char *s = "a\xC3\xA9\x80z";
    u32 got[4];
    for (u32 &ch : got)
        s = utf8_to_u32(s, &ch);
    EXPECT_EQ(got[0], 'a');
    EXPECT_EQ(got[1], 0xE9u);
    EXPECT_EQ(got[2], 0xFFFDu);
    EXPECT_EQ(got[3], 'z');
    EXPECT_EQ(*s, 0);
}

TEST(Strlcpy, CutsTerminatesAndReportsTheSourceLength) {
    char buf[8];
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(strlcpy(buf, "hello", 3), 5u);
    EXPECT_STREQ(buf, "he");
    EXPECT_EQ(buf[3], 'Z');

    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(strlcpy(buf, "hello", 1), 5u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'Z');

    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(strlcpy(buf, "hello", 0), 5u);
    EXPECT_EQ(buf[0], 'Z');

    EXPECT_EQ(strlcpy(buf, "hello", sizeof buf), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(strlcpy(buf, "1234567", sizeof buf), 7u);
    EXPECT_STREQ(buf, "1234567");
}

TEST(Strlcpy, TempstringHoldsAtMost399) {
    std::string longer(500, 'x');
    tempstring[399] = 'Z';
    tempstring_cpy(longer.c_str());
    EXPECT_EQ(strlen(tempstring), 399u);
}

TEST(ExactAtoi, WholeTextMustBeTheNumber) {
    const struct {
        const char *text;
        int want;
    } cases[] = {
        {"42", 42},
        {"42x", 0},
        {"-7", -7},
        {"+5", 5},
        {"", 0},
        {"-", 0},
        {"x1", 0},
        {"4 ", 0},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0}, // no int holds it
        {"-2147483648", -2147483647 - 1},
        {"99999999999999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exact_atoi(c.text), c.want) << "text '" << c.text << "'";
    EXPECT_EQ(exact_atoi(nullptr), 0);
}

TEST(Lfsr, HandComputedSteps) {
    // From 0 with input bits 0, each step is (s >> 1) ^ (feedback if bit 0) ^ 0xFFFFFFFF:
    // 0 -> FFFFFFFF -> 00200003 -> 7FCFFFFD -> 40380002 -> DFE3FFFE -> 900E0000 -> B7F8FFFF
    // -> 24238003.
    u32 s = 0;
    update_lfsr(&s, 0);
    EXPECT_EQ(s, 0x24238003u);
    // An input bit of 1 flips the XOR of its step from FFFFFFFF to 7FFFFFFF.
    s = 0;
    update_lfsr(&s, 0xFF);
    EXPECT_EQ(s, 0xDB238003u);
    s = 1;
    update_lfsr(&s, 0x01);
    EXPECT_EQ(s, 0xFE154001u);
}

TEST(Lfsr, Rand32FollowsItsOwnSeed) {
    u32 seed = 0;
    EXPECT_EQ(rand32_r(&seed, 0), 0x24238003u);
    EXPECT_EQ(seed, 0x24238003u);
    // The default state starts at a fixed value, so protocol IDs drawn from it are repeatable.
    EXPECT_EQ(rand32(), 0x1951EE92u);
    EXPECT_EQ(rand32_r(nullptr, 0), 0xA21B51EEu);
}

TEST(Fexists, ReadableFilesOnly) {
    char path[] = "/tmp/corvane-fexists-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(fexists(path), 1);
    unlink(path);
    EXPECT_EQ(fexists(path), 0);
}

TEST(DebugLog, KeepsTheNewestWholeLines) {
    // Fills from an empty ring in this process.
    std::string all;
    for (int i = 0; i < 30; i++) {
        char line[16];
        tfp_snprintf(line, sizeof line, "line %02d\n", i);
        for (const char *p = line; *p; p++)
            DEBUGLOG_Putc(*p);
        all += line;
    }
    char ring[DEBUGLOG_SIZE];
    int len = DEBUGLOG_Text(ring, sizeof ring);
    EXPECT_LT(len, DEBUGLOG_SIZE);
    std::string kept(ring, len);
    // What is kept is the tail of everything, starting on a line.
    ASSERT_GT(kept.size(), 150u);
    EXPECT_EQ(all.substr(all.size() - kept.size()), kept);
    EXPECT_EQ(kept.rfind("line 29\n"), kept.size() - 8);
    EXPECT_EQ(kept.substr(0, 5), "line ");
    EXPECT_EQ(DEBUGLOG_TakeChanged(), 1);
    EXPECT_EQ(DEBUGLOG_TakeChanged(), 0);

    // A small reader buffer gets the oldest characters, terminated.
    char small[6];
    EXPECT_EQ(DEBUGLOG_Text(small, sizeof small), 5);
    EXPECT_EQ(std::string(small), kept.substr(0, 5));
}

TEST(DebugLog, LineLongerThanTheRingDoesNotStall) {
    for (int i = 0; i < 1000; i++)
        DEBUGLOG_Putc((char)('a' + i % 26));
    char ring[DEBUGLOG_SIZE];
    int len = DEBUGLOG_Text(ring, sizeof ring);
    EXPECT_EQ(len, DEBUGLOG_SIZE - 1);
    // The newest characters are kept, in order.
    EXPECT_EQ(ring[len - 1], (char)('a' + 999 % 26));
    EXPECT_EQ(ring[0], (char)('a' + (1000 - len) % 26));
    // Ending that line and starting another on a full ring drops the long line whole.
    DEBUGLOG_Putc('\n');
    DEBUGLOG_Putc('z');
    len = DEBUGLOG_Text(ring, sizeof ring);
    EXPECT_STREQ(ring, "z");
}
