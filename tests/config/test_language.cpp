// Language files: the translation table, its hash, its limits and the switch around file access.
#include "config_dir.h"

#include "config/language.h"
#include "config/tx.h"

#include <gmock/gmock.h>

#include <map>
#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// The loaded table and Transmitter.language are global, so they outlive a single test. The fixture
// therefore resets them itself and gives the tests one way to load a file and see what was
// printed.
class Language : public ConfigDir {
  protected:
    void TearDown() override {
        // Going back to English first keeps a table loaded here from translating texts in the next
        // test.
        CONFIG_ReadLang(0);
        ConfigDir::TearDown();
    }
    // Writes language/lang.xx from pairs and loads it as language 1.
    std::string load(const std::string &body) {
        write("language/lang.xx", "Testisch\n" + body);
        return console([] { CONFIG_ReadLang(1); });
    }
};

// Two different texts without format conversions whose hashes collide.
std::pair<std::string, std::string> colliding_pair() {
    // The loop ends by itself: a u16 has 65536 values, so at the latest the 65537th text repeats a
    // hash.
    std::map<u16, std::string> seen;
    for (int i = 0;; i++) {
        std::string s = "text" + std::to_string(i);
        // emplace leaves an existing entry alone, so on a collision it->second is still the older
        // text and s the newer one with the same hash.
        auto [it, fresh] = seen.emplace(fnv_16_str(s.c_str()), s);
        if (!fresh) return {it->second, s};
    }
}
} // namespace

TEST(LanguageHash, FoldsFnv1To16Bits) {
    // FNV-1 of "" is the offset basis 0x811C9DC5, folded: 0x811C ^ 0x9DC5.
    EXPECT_EQ(fnv_16_str(""), 0x811C ^ 0x9DC5);
    // "a": 0x811C9DC5 * 16777619 = 0x050C5D1F (mod 2^32), then XOR 0x61.
    u32 h = (0x811C9DC5u * 16777619u) ^ 'a';
    // Worked through, h is 0x050C5D7E, and folding its halves gives 0x050C ^ 0x5D7E = 0x5872.
    // Multiplying before the XOR is what makes this FNV-1; the FNV-1a order would give another
    // value.
    EXPECT_EQ(fnv_16_str("a"), (u16)((h >> 16) ^ (h & 0xFFFF)));
    EXPECT_NE(fnv_16_str("Save"), fnv_16_str("save"));
}

// The text ends at the first CR or LF, so "x\ry\n" becomes "x". Backslash-n and backslash-t shrink
// to one character, while an unknown escape or a lone backslash at the end stays as written.
TEST(LanguageHash, FixCrlfEndsLineAndTurnsEscapes) {
    struct {
        const char *in, *out;
    } cases[] = {
        {"Save\r\n", "Save"}, {"Save\n", "Save"}, {"a\\nb", "a\nb"}, {"a\\tb\n", "a\tb"}, {"a\\xb", "a\\xb"},
        {"end\\", "end\\"},   {"", ""},           {"x\ry\n", "x"},   {"\\n\\n", "\n\n"},
    };
    for (auto &c : cases) {
        // fix_crlf edits its argument in place, so the literal has to be copied into a writable
        // buffer first. The returned length must be that of the shortened text.
        char buf[32];
        strcpy(buf, c.in);
        unsigned len = fix_crlf(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        EXPECT_EQ(len, strlen(c.out)) << c.in;
    }
}

TEST_F(Language, EnglishReturnsTheArgumentItself) {
    load(":Save\nSpeichern\n");
    CONFIG_ReadLang(0);
    const char *s = "Save";
    // EXPECT_EQ on two char pointers compares addresses, so this checks that the same pointer
    // comes back and not just equal text. Other tests here use the same trick to show that nothing
    // was translated.
    EXPECT_EQ(_tr(s), s);
    EXPECT_EQ(Transmitter.language, 0);
}

TEST_F(Language, TranslatesExactTextOnly) {
    std::string out = load(":Save\nSpeichern\r\n:Line\\none\nZeile\\neins\n:Tab\\there\nTab\\thier\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Transmitter.language, 1);
    EXPECT_STREQ(_tr("Save"), "Speichern");
    const char *lower = "save";
    EXPECT_EQ(_tr(lower), lower);
    // The file spells the break as backslash and n, while the program asks with a real line feed.
    // The match shows that keys are unescaped before they are looked up.
    EXPECT_STREQ(_tr("Line\none"), "Zeile\neins");
    EXPECT_STREQ(_tr("Tab\there"), "Tab\thier");
    const char *unknown = "Unknown text";
    EXPECT_EQ(_tr(unknown), unknown);
}

// Written without load(), which would put a name line first; here the very first line must already
// count as a key.
TEST_F(Language, IgnoresLinesOutsidePairsAndFirstLineName) {
    // The first line is the name unless it starts with ":"; other lines between pairs are ignored.
    write("language/lang.xx", ":Ok\nJa gut\n# comment\n\nstray line\n:Exit\nEnde\n");
    CONFIG_ReadLang(1);
    EXPECT_STREQ(_tr("Ok"), "Ja gut");
    EXPECT_STREQ(_tr("Exit"), "Ende");
    const char *stray = "stray line";
    EXPECT_EQ(_tr(stray), stray);
}

// b comes first in the file, so its translation holds the shared hash, and a gets it too although
// a has its own pair further down. The table cannot tell the two texts apart.
TEST_F(Language, CollidingTextsGetTheFirstTranslation) {
    auto [a, b] = colliding_pair();
    ASSERT_EQ(fnv_16_str(a.c_str()), fnv_16_str(b.c_str()));
    load(":" + b + "\nfirst\n:" + a + "\nsecond\n");
    EXPECT_STREQ(_tr(a.c_str()), "first");
    EXPECT_STREQ(_tr(b.c_str()), "first");
}

TEST_F(Language, StopsAfter429StringsWithMessage) {
    std::string body;
    for (int i = 0; i < 500; i++)
        body += ":key" + std::to_string(i) + "\nval" + std::to_string(i) + "\n";
    // Pairs key0 to key428 fill the 429 places. key429 is the 430th, so it prints the message and
    // ends the load, and what was read before it stays usable.
    std::string out = load(body);
    EXPECT_EQ(out, "Only 430 strings are supported aborting @ key429\n");
    EXPECT_STREQ(_tr("key0"), "val0");
    EXPECT_STREQ(_tr("key428"), "val428");
    const char *last = "key429";
    EXPECT_EQ(_tr(last), last);
    EXPECT_EQ(Transmitter.language, 1) << "what was read stays in use";
}

TEST_F(Language, StopsWhenTextSpaceIsFull) {
    // 29 translations of 281 characters (282 bytes each) fill 8178 bytes; the 30th does not fit.
    std::string body;
    std::string text(280, 'x');
    for (int i = 0; i < 30; i++)
        body += ":k" + std::to_string(i) + "\n" + text + std::to_string(i % 10) + "\n";
    // The 30th text would need 29 * 282 + 282 = 8460 bytes. Its key k29 therefore stays
    // untranslated, while k28, the last that fits, ends in 28 % 10 = 8.
    std::string out = load(body);
    EXPECT_THAT(out, HasSubstr("Out of space processing xxx"));
    EXPECT_EQ(std::string(_tr("k28")), text + "8");
    const char *k29 = "k29";
    EXPECT_EQ(_tr(k29), k29);
}

TEST_F(Language, ExactlyFullTextSpaceIsAccepted) {
    // 32 translations of 255 characters take 256 bytes each: 8192 bytes, the whole space.
    std::string body;
    for (int i = 0; i < 32; i++)
        body += ":k" + std::to_string(i) + "\n" + std::string(255, 'a' + i % 26) + "\n";
    // With 32 * 256 = 8192 bytes taken, even the two bytes of "x" and its terminator are too many.
    // The message names that text, which shows that the 32 before it were accepted.
    body += ":one more\nx\n";
    std::string out = load(body);
    EXPECT_EQ(out, "Out of space processing x\n");
    EXPECT_EQ(std::string(_tr("k31")), std::string(255, 'a' + 31 % 26));
}

// A translation is used as a format with the caller's arguments, so the kinds, order and number of
// conversions must match the key. Otherwise the English text is returned. Width and the case of x
// may differ, and %% takes no argument, so it does not count.
TEST_F(Language, FormatTranslationNeedsTheSameConversions) {
    load(":EXPO %d\nEXPO %3d\n"
         ":Ch%d\nKanal%s\n"
         ":%s: %d\n%d: %s\n"
         ":Save\nSp%seichern\n"
         ":100%%\n100 %%\n"
         ":Timer%d\nUhr%d%d\n"
         ":Hex %04X\nHex %x\n");
    EXPECT_STREQ(_tr("EXPO %d"), "EXPO %3d") << "widths may differ";
    EXPECT_STREQ(_tr("Ch%d"), "Ch%d") << "a string where a number is passed";
    EXPECT_STREQ(_tr("%s: %d"), "%s: %d") << "swapped order";
    EXPECT_STREQ(_tr("Save"), "Save") << "a conversion in a plain text";
    EXPECT_STREQ(_tr("100%%"), "100 %%");
    EXPECT_STREQ(_tr("Timer%d"), "Timer%d") << "one argument more";
    EXPECT_STREQ(_tr("Hex %04X"), "Hex %x");
}

TEST_F(Language, SwitchOffAndOnKeepsTable) {
    load(":Save\nSpeichern\n");
    CONFIG_EnableLanguage(0);
    const char *s = "Save";
    EXPECT_EQ(_tr(s), s);
    CONFIG_EnableLanguage(1);
    EXPECT_STREQ(_tr(s), "Speichern");
    // Two "off" in a row must not lose the table.
    CONFIG_EnableLanguage(0);
    CONFIG_EnableLanguage(0);
    EXPECT_EQ(_tr(s), s);
    CONFIG_EnableLanguage(1);
    EXPECT_STREQ(_tr(s), "Speichern");
    // "On" without a saved state changes nothing.
    CONFIG_EnableLanguage(1);
    EXPECT_STREQ(_tr(s), "Speichern");
    // Loading English also drops the saved state, so a later "on" cannot bring the former German
    // table back.
    CONFIG_ReadLang(0);
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(_tr(s), s) << "English stays English";
}

TEST_F(Language, SuspendAndRestoreNest) {
    load(":Save\nSpeichern\n");
    const char *s = "Save";
    // Each suspend returns the state it found, and the restore puts exactly that state back. inner
    // therefore records "already off", and only outer turns translation on again, so the values
    // must be restored in reverse order.
    u16 outer = CONFIG_SuspendLanguage();
    EXPECT_EQ(_tr(s), s);
    u16 inner = CONFIG_SuspendLanguage();
    CONFIG_RestoreLanguage(inner);
    EXPECT_EQ(_tr(s), s) << "the inner restore keeps the outer suspension";
    CONFIG_RestoreLanguage(outer);
    EXPECT_STREQ(_tr(s), "Speichern");
    // A file read while a writer has translation off leaves it off for the writer.
    CONFIG_EnableLanguage(0);
    CONFIG_RestoreLanguage(CONFIG_SuspendLanguage());
    EXPECT_EQ(_tr(s), s);
    CONFIG_EnableLanguage(1);
    EXPECT_STREQ(_tr(s), "Speichern");
}

TEST_F(Language, PicksTheNthLangFile) {
    write("language/readme.txt", "x\n:Save\nnot a language\n");
    write("language/LANG.aa", "Aa\n:Save\nAA\n");
    write("language/lang.bb", "Bb\n:Save\nBB\n");
    // Listing order is the host's; find where each file lands.
    std::string got1, got2;
    CONFIG_ReadLang(1);
    got1 = _tr("Save");
    CONFIG_ReadLang(2);
    got2 = _tr("Save");
    EXPECT_EQ(Transmitter.language, 2);
    // Either order is accepted, but the two indexes must reach different files. readme.txt is not
    // counted, the prefix matches in upper case too, and index 3 is past the end and gives
    // English.
    EXPECT_TRUE((got1 == "AA" && got2 == "BB") || (got1 == "BB" && got2 == "AA")) << got1 << got2;
    CONFIG_ReadLang(3);
    EXPECT_STREQ(_tr("Save"), "Save");
    EXPECT_EQ(Transmitter.language, 0);
}

TEST_F(Language, MissingFolderOrFileGivesEnglish) {
    std::string out = console([] { CONFIG_ReadLang(1); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Transmitter.language, 0);

    std::filesystem::create_directories("language");
    // A link to nowhere is listed in the folder but cannot be opened. That case prints a message,
    // while a missing folder is silent; both end in English.
    std::filesystem::create_symlink("/nonexistent/file", "language/lang.zz");
    out = console([] { CONFIG_ReadLang(1); });
    EXPECT_EQ(out, "Couldn't open language file: language/lang.zz\n");
    EXPECT_EQ(Transmitter.language, 0);
    EXPECT_STREQ(_tr("Save"), "Save");
}

TEST_F(Language, RefusesNameThatLeavesTheFolder) {
    write("language/lang..de", "X\n:Save\nSpeichern\n");
    std::string out = console([] { CONFIG_ReadLang(1); });
    EXPECT_THAT(out, HasSubstr("lang..de"));
    EXPECT_STREQ(_tr("Save"), "Save");
    EXPECT_EQ(Transmitter.language, 0);
}

// The key is the last line, so no pair is completed. The language number is still set to 1, but
// the table is empty and texts pass through unchanged.
TEST_F(Language, FileWithoutPairsLeavesTranslationOff) {
    load(":Dangling key without translation");
    EXPECT_EQ(Transmitter.language, 1);
    const char *s = "Dangling key without translation";
    EXPECT_EQ(_tr(s), s);
    // The switch does not turn on an empty table.
    CONFIG_EnableLanguage(0);
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(_tr(s), s);
}

TEST_F(Language, ReloadReplacesTheWholeTable) {
    load(":Save\nSpeichern\n:Exit\nEnde\n");
    load(":Exit\nSortie\n");
    EXPECT_STREQ(_tr("Exit"), "Sortie");
    EXPECT_STREQ(_tr("Save"), "Save");
}

// The shipped translation: it loads without a message, and every entry is found as written, so no
// two texts collide and every format keeps its conversions. Texts marked as unchanged ("=") must
// not pick up another text's translation through a collision.
TEST_F(Language, ShippedGermanIsCompleteAndReachable) {
    std::string lang = read(CORVANE_SOURCE_DIR "/filesystem/varo10/language/lang.de");
    ASSERT_FALSE(lang.empty());
    write("language/lang.de", lang);
    EXPECT_EQ(console([] { CONFIG_ReadLang(1); }), "");
    ASSERT_EQ(Transmitter.language, 1);

    // Uses the loader's own fix_crlf so that keys and translations are compared in the form in
    // which the table holds them.
    auto unescape = [](std::string s) {
        char buf[300];
        strlcpy(buf, s.c_str(), sizeof(buf));
        fix_crlf(buf);
        return std::string(buf);
    };
    std::istringstream in(lang);
    std::string line, next;
    int pairs = 0, same = 0;
    // Walks the file as the loader does: a ":" line takes the following line as its translation,
    // and a "=" line must come back unchanged. The name line and comments match neither branch.
    while (std::getline(in, line)) {
        if (line.rfind(":", 0) == 0) {
            ASSERT_TRUE(std::getline(in, next)) << line;
            std::string en = unescape(line.substr(1)), de = unescape(next);
            // Fails when an earlier text with the same hash took the place, or when the
            // conversions differ and the English text is returned instead.
            EXPECT_EQ(std::string(_tr(en.c_str())), de) << line;
            pairs++;
        } else if (line.rfind("=", 0) == 0) {
            std::string en = unescape(line.substr(1));
            EXPECT_EQ(std::string(_tr(en.c_str())), en) << line;
            same++;
        }
    }
    // The lower bound keeps the test from passing on a file in which hardly any pair was
    // recognised. The upper one is the table's capacity of 429.
    EXPECT_GT(pairs, 250);
    EXPECT_LE(pairs, 429);
    EXPECT_GT(same, 0);
}
