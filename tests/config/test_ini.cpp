// The INI reader: how lines split into section, name and value, and which line an error names.
#include "config/ini.h"

#include "config_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Records every call as "section|name|value"; rejects the name "bad" and stops at "stop".
int record(void *user, const char *section, const char *name, const char *value) {
    // The reader passes user through to the callback, so it must be the address of a vector that
    // the calling test keeps alive until the parse returns.
    auto *calls = static_cast<std::vector<std::string> *>(user);
    calls->push_back(std::string(section) + "|" + name + "|" + value);
    std::string n = name;
    return n == "bad" ? 0 : n == "stop" ? -1 : 1;
}

// result is 0 when no line failed, otherwise the number of the first failing line, counted from 1.
// calls lists the expected pairs in file order.
struct Case {
    const char *what;
    std::string text;
    int result;
    std::vector<std::string> calls;
};

// A section name keeps 49 characters. The header built from x49 + "yz" has 51, so the y and z fall
// away.
const std::string x49(49, 'x');
const std::string long_value(197, 'v'); // "k=" + 197 fills the 199 characters of the buffer

const std::vector<Case> cases = {
    {"empty file", "", 0, {}},
    {"blank and comment lines", "\n  \t\n; note\n# note\n   ; indented note\n\r\n", 0, {}},
    {"keys before any section", "a=1\nb=2\n", 0, {"|a|1", "|b|2"}},
    {"surrounding whitespace and CRLF", "\t k \t=\t v w \t\r\n", 0, {"|k|v w"}},
    {"inline comment after whitespace", "name=value ; note\nn2=v2\t;note\n", 0, {"|name|value", "|n2|v2"}},
    {"semicolon glued to text", "name=a;b\n", 0, {"|name|a;b"}},
    {"semicolon first in the value", "k= ;x\nk2=;y ;z\n", 0, {"|k|;x", "|k2|;y"}},
    {"colon separator", "key : 5\n", 0, {"|key|5"}},
    {"equals wins over an earlier colon", "a:b=c\n", 0, {"|a:b|c"}},
    {"equals after a comment is not searched", "a:b ;c=d\n", 0, {"|a|b"}},
    {"empty name and value", "=\n", 0, {"||"}},
    {"section header", "[radio]\nk=v\n[other] trailing\nk=w\n", 0, {"radio|k|v", "other|k|w"}},
    {"section names are not trimmed", "[ radio ]\nk=v\n", 0, {" radio |k|v"}},
    {"empty section name", "[s]\n[]\nk=v\n", 0, {"|k|v"}},
    {"duplicates are passed again", "[s]\nk=1\n[s]\nk=1\n", 0, {"s|k|1", "s|k|1"}},
    {"long section names are cut", "[" + x49 + "yz]\nk=v\n", 0, {x49 + "|k|v"}},
    {"comment inside a header", "[radio ; x]\nk=v\n", 1, {"|k|v"}},
    {"unterminated header keeps the section", "[s]\n[open\nk=v\n", 2, {"s|k|v"}},
    {"line without separator", "a=1\nb=2\njust words\nc=3\n", 3, {"|a|1", "|b|2", "|c|3"}},
    {"separator hidden by a comment", "a ;b=c\n", 1, {}},
    {"first error wins", "a=1\nnothing\nbad=2\nalso nothing\n", 2, {"|a|1", "|bad|2"}},
    {"rejected line, reading goes on", "a=1\n;\nbad=2\nc=3\n", 3, {"|a|1", "|bad|2", "|c|3"}},
    {"stop ends reading at its line",
     "a=1\nb=2\nstop=3\nd=4\ne=5\nf=6\ng=7\nh=8\ni=9\nj=10\n",
     3,
     {"|a|1", "|b|2", "|stop|3"}},
    {"stop after an earlier error", "oops\nstop=1\nc=3\n", 1, {"|stop|1"}},
    {"byte-order mark on the first line",
     "\xEF\xBB\xBFk=v\n\xEF\xBB\xBFx=y\n",
     0,
     {"|k|v", "|\xEF\xBB\xBFx|y"}},
    {"byte-order mark before a header", "\xEF\xBB\xBF[s]\nk=v\n", 0, {"s|k|v"}},
    {"198 characters fit one line",
     "k=" + std::string(196, 'v') + "\nnothing\n",
     2,
     {"|k|" + std::string(196, 'v')}},
    {"the rest of a long line is the next line",
     "k=" + long_value + "tail\nn=v\nnothing\n",
     2,
     {"|k|" + long_value, "|n|v"}},
    {"the rest may hold a key of its own",
     "k=" + long_value + "a=b\nnothing\n",
     3,
     {"|k|" + long_value, "|a|b"}},
    {"no line end at the end of the file", "a=1\nb=2", 0, {"|a|1", "|b|2"}},
};

// Gives the tests their suite name while keeping the helpers of ConfigDir.
class Ini : public ConfigDir {};
} // namespace

// Uses EXPECT and prints the label, so one failing case does not hide the ones after it. calls is
// created inside the loop because record only appends.
TEST_F(Ini, SyntaxCases) {
    for (const Case &c : cases) {
        write("test.ini", c.text);
        std::vector<std::string> calls;
        EXPECT_EQ(ini_parse("test.ini", record, &calls), c.result) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
    }
}

// -1 keeps a file that cannot be opened apart from 0, a clean read, and from positive line
// numbers.
TEST_F(Ini, MissingFileIsMinusOne) {
    std::vector<std::string> calls;
    EXPECT_EQ(ini_parse("missing.ini", record, &calls), -1);
    EXPECT_EQ(CONFIG_IniParse("missing.ini", record, &calls), -1);
    EXPECT_TRUE(calls.empty());
}

// The third line has no separator, so the result is 3, while the pair read before it has already
// been passed on.
TEST_F(Ini, ConfigIniParseReadsLikeIniParse) {
    write("test.ini", "[s]\nk=v\noops\n");
    std::vector<std::string> calls;
    EXPECT_EQ(CONFIG_IniParse("test.ini", record, &calls), 3);
    EXPECT_EQ(calls, std::vector<std::string>{"s|k|v"});
}

TEST_F(Ini, OpenFileIsReadFromItsPositionAndLeftOpen) {
    // The byte-order mark rule and the line numbers start where reading starts.
    write("test.ini", "skipped\n\xEF\xBB\xBFk=v\noops\n");
    FILE *f = fopen("test.ini", "r");
    ASSERT_NE(f, nullptr);
    char buf[16];
    ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
    std::vector<std::string> calls;
    EXPECT_EQ(ini_parse_file(f, record, &calls), 2);
    EXPECT_EQ(calls, std::vector<std::string>{"|k|v"});
    // The caller keeps ownership of the stream: the parser must leave closing it to the fclose
    // below.
    EXPECT_EQ(fseek(f, 0, SEEK_SET), 0) << "the file must still be open";
    EXPECT_EQ(fclose(f), 0);
}
