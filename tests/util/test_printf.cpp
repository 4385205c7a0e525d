// The formatted printer: conversions, padding, the buffer limit, and its destinations.
#include "common.h"
#include "scratch.h"
#include "debuglog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Formats through a non-literal format, so that deliberately odd formats reach the printer.
std::string fmt1(const char *f, int arg) {
    char buf[64];
    // The fill leaves no stray zero in the buffer, so the returned string can only end where the
    // printer itself put a terminator.
    memset(buf, 'Z', sizeof buf);
    tfp_snprintf(buf, sizeof buf, f, arg);
    return buf;
}

struct IntCase {
    const char *fmt;
    int arg;
    const char *want;
};
} // namespace

TEST(Printf, Conversions) {
    // Arguments above INT_MAX are cast to int to fit the table; the bits stay the same, so "%u"
    // reads 4000000000 back and "%08X" gives DEADBEEF.
    const IntCase cases[] = {
        {"%04X", 0xBEEF, "BEEF"},
        {"%d", -12, "-12"},
        {"%u", (int)4000000000u, "4000000000"},
        {"%02X", 5, "05"},
        {"%x", 0xBEEF, "beef"},
        {"%lx", 0xBEEF, "beef"},
        {"%ld", -3, "-3"},
        {"%d", 0, "0"},
        {"%x", 0, "0"},
        {"%5d", 42, "   42"},
        {"%05d", 42, "00042"},
        {"%04d", -5, "00-5"}, // zero padding goes before the sign
        {"%4d", -5, "  -5"},
        {"%1d", 123, "123"}, // width below the length cuts nothing
        {"%d", (int)0x80000000u, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%08X", (int)0xDEADBEEFu, "DEADBEEF"},
        {"%c", 'A', "A"},
        {"<%%>", 7, "<%>"},
        {"%q%d", 9, "9"}, // unknown conversion: nothing printed, argument left for the next
        {"%5q|%d", 9, "|9"},
        {"ab%", 1, "ab"},   // format ends after "%"
        {"ab%05", 1, "ab"}, // ... or inside the width
        {"ab%l", 1, "ab"},
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(fmt1(c.fmt, c.arg), c.want) << "format " << c.fmt;
}

TEST(Printf, StringsPadWithSpacesOnly) {
    char buf[32];
    tfp_sprintf(buf, "%5s", "ab");
    EXPECT_STREQ(buf, "   ab");
    // Standard C leaves the 0 flag with "%s" undefined; this printer pads with spaces, here three
    // for width 5 and two characters.
    const char *zero_flag = "%05s";
    tfp_sprintf(buf, zero_flag, "ab");
    EXPECT_STREQ(buf, "   ab");
    tfp_sprintf(buf, "%2s|%s", "abcdef", "x");
    EXPECT_STREQ(buf, "abcdef|x");
    // The empty string must still use up its argument, or "%d" would pick up the pointer instead
    // of 3.
    tfp_sprintf(buf, "[%s]%d", "", 3);
    EXPECT_STREQ(buf, "[]3");
    const char *volatile none = nullptr; // hidden from the format checker
    const char *f = "%s";
    tfp_sprintf(buf, f, none);
    EXPECT_STREQ(buf, "(null)");
}

// The limit counts the terminator: with 4, three characters and a zero fill buf[0] to buf[3], and
// the 'Z' in buf[4] must survive.
TEST(Printf, BufferLimitKeepsRoomForTheTerminator) {
    char buf[8];
    memset(buf, 'Z', sizeof buf);
    tfp_snprintf(buf, 4, "%s", "abcdef");
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'Z') << "nothing written past the limit";

    memset(buf, 'Z', sizeof buf);
    tfp_snprintf(buf, 4, "%06d", 7); // padding counts against the limit too
    EXPECT_STREQ(buf, "000");
    EXPECT_EQ(buf[4], 'Z');

    memset(buf, 'Z', sizeof buf);
    tfp_snprintf(buf, 1, "%s", "abc");
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 'Z');

    memset(buf, 'Z', sizeof buf);
    // Size 0 leaves no room even for a terminator. For tfp_format, further down, a limit of 0
    // means no limit instead.
    tfp_snprintf(buf, 0, "%s", "abc");
    EXPECT_EQ(buf[0], 'Z') << "a zero-sized buffer is left alone";

    memset(buf, 'Z', sizeof buf);
    tfp_snprintf(buf, 8, "%s", "abc");
    EXPECT_STREQ(buf, "abc");
}

TEST(Printf, EmptyResultIsAnEmptyString) {
    // Prefilled, so that a printer which writes the terminator only after some character would
    // fail here.
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    tfp_sprintf(buf, "%s", "");
    EXPECT_STREQ(buf, "");
    memset(buf, 'Z', sizeof buf);
    const char *f = "%q";
    tfp_snprintf(buf, sizeof buf, f, 0);
    EXPECT_STREQ(buf, "");
}

TEST(Printf, EngineCountsOnlyWhatItEmits) {
    // A putter without a buffer behind it: the limit alone decides what reaches it.
    struct Sink {
        static void put(void *p, char c) { static_cast<std::string *>(p)->push_back(c); }
        static std::string run(int limit, const char *f, ...) {
            std::string s;
            va_list va;
            va_start(va, f);
            tfp_format(&s, put, limit, f, va);
            va_end(va);
            return s;
        }
    };
    EXPECT_EQ(Sink::run(0, "%d-%s", 12345, "tail"), "12345-tail");
    // One place stays reserved for a terminator, so a limit of 5 lets four characters through, and
    // the zero itself does not reach the putter.
    EXPECT_EQ(Sink::run(5, "%d-%s", 12345, "tail"), "1234");
    EXPECT_EQ(Sink::run(-1, "%s", "no limit"), "no limit");
}

TEST(Printf, FileGetsEveryCharacter) {
    FILE *fh = tmpfile();
    ASSERT_NE(fh, nullptr);
    tfp_fprintf(fh, "%s=%d\n", "key", -4);
    char c0 = 0;
    tfp_fprintf(fh, "%c", c0);
    rewind(fh);
    char buf[16] = {};
    ASSERT_EQ(fread(buf, 1, sizeof buf, fh), 8u);
    fclose(fh);
    // Both strings are built with a length because the zero at the end would otherwise cut them
    // short: seven characters and the zero make 8.
    EXPECT_EQ(std::string(buf, 8), std::string("key=-4\n\0", 8));
}

TEST(Printf, ConsoleGoesToStdoutAndTheRing) {
    std::string out = console_of([&] { tfp_printf("Set %s: %04x\n", "pin", 0x1a); });
    EXPECT_EQ(out, "Set pin: 001a\n");
    char ring[DEBUGLOG_SIZE];
    int len = DEBUGLOG_Text(ring, sizeof ring);
    ASSERT_GE(len, (int)out.size());
    // The ring may also hold earlier output, so only its tail is compared; the check on len keeps
    // the start pointer inside the array.
    EXPECT_EQ(std::string(ring + len - out.size()), out);
}
