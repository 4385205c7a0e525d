// The on-screen keyboard: cursor moves, typing a name and a number, finishing and cancelling.
#include "gui_test.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {
int finished;
void done_cb(guiObject_t *, void *) {
    finished++;
}

class OnScreenKeyboard : public GuiTest {
  protected:
    guiKeyboard_t kb{};
    char text[24] = "";
    s32 result = 0;
    void SetUp() override {
        GuiTest::SetUp();
        finished = 0;
    }
    void open(enum KeyboardType type, s32 max_size) {
        GUI_CreateKeyboard(&kb, type, text, max_size, done_cb, &result);
    }
    // Moves the cursor to the key c of the current layout with DOWN and RIGHT.
    void go(char c) {
        for (int i = 0; i < 4 && !strchr(row_keys(kb.last_row), c); i++)
            Tap(EMU_KEY_DOWN);
        for (int i = 0; i < 12 && kb.lastchar != (u8)c; i++)
            Tap(EMU_KEY_RIGHT);
        ASSERT_EQ(kb.lastchar, (u8)c);
    }
    void type(char c) {
        go(c);
        Tap(EMU_KEY_RETURN);
    }
    const char *row_keys(int row) {
        static const char *const alpha[] = {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"};
        static const char *const numpad[] = {"123", "456", "789\x08", "0\x06"};
        static const char *const mixed[] = {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"};
        return kb.type == KEYBOARD_ALPHA ? alpha[row] : kb.type == KEYBOARD_NUM ? numpad[row] : mixed[row];
    }
};
} // namespace

TEST_F(OnScreenKeyboard, CursorWrapsAndKeepsItsColumn) {
    open(KEYBOARD_ALPHA, 10);
    EXPECT_EQ(kb.lastchar, 'Q');
    Tap(EMU_KEY_LEFT);
    EXPECT_EQ(kb.lastchar, 'P');
    Tap(EMU_KEY_RIGHT);
    EXPECT_EQ(kb.lastchar, 'Q');
    Tap(EMU_KEY_LEFT);
    // Row 0 wraps up to row 3, the column cut to its last key.
    Tap(EMU_KEY_UP);
    EXPECT_EQ(kb.lastchar, KEY_DONE);
    Tap(EMU_KEY_UP);
    EXPECT_EQ(kb.lastchar, KEY_DEL) << "row 2's last key";
    Tap(EMU_KEY_DOWN);
    Tap(EMU_KEY_LEFT);
    Tap(EMU_KEY_LEFT);
    EXPECT_EQ(kb.lastchar, KEY_SYMBOLS);
    Tap(EMU_KEY_LEFT);
    EXPECT_EQ(kb.lastchar, KEY_DONE) << "row 3 wraps among its three keys";
    Tap(EMU_KEY_LEFT);
    EXPECT_EQ(kb.lastchar, ' ');
    // Moving in row 3 leaves the column of the rows above alone: DEL's, 8.
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(kb.lastchar, 'O');
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(kb.lastchar, 'L');
    Tap(EMU_KEY_DOWN);
    EXPECT_EQ(kb.lastchar, KEY_DEL);
}

TEST_F(OnScreenKeyboard, TypingAName) {
    open(KEYBOARD_ALPHA, 10);
    type('Q');
    EXPECT_STREQ(text, "q") << "capitals are off";
    type(KEY_DEL);
    EXPECT_STREQ(text, "");
    type(KEY_CAPS);
    type('H');
    type(KEY_CAPS);
    for (char c : {'E', 'L', 'I', ' '})
        type(c);
    type(KEY_SYMBOLS);
    EXPECT_EQ(kb.type, KEYBOARD_SPECIAL);
    EXPECT_EQ(kb.lastchar, KEY_LETTERS) << "the cursor stays on the layout key";
    type('1');
    type('-');
    type(KEY_LETTERS);
    EXPECT_EQ(kb.type, KEYBOARD_ALPHA);
    EXPECT_STREQ(text, "Heli 1-");
    EXPECT_EQ(finished, 0);
    type(KEY_DONE);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(result, 1);
    // The keyboard no longer takes the buttons once it has finished.
    Tap(EMU_KEY_RETURN);
    EXPECT_EQ(finished, 1);
    EXPECT_STREQ(text, "Heli 1-");
}

TEST_F(OnScreenKeyboard, HeldKeysRepeatAndHeldDelClears) {
    open(KEYBOARD_ALPHA, 20);
    // Held, a key types again with each long-press repeat: 500 ms, 600 ms, 700 ms.
    Tap(EMU_KEY_RETURN, 750);
    EXPECT_STREQ(text, "qqqq");
    go(KEY_DEL);
    Tap(EMU_KEY_RETURN);
    EXPECT_STREQ(text, "qqq");
    Tap(EMU_KEY_RETURN, 600);
    EXPECT_STREQ(text, "");
}

TEST_F(OnScreenKeyboard, TextStopsAtItsLength) {
    open(KEYBOARD_ALPHA, 3);
    for (int i = 0; i < 5; i++)
        Tap(EMU_KEY_RETURN);
    EXPECT_STREQ(text, "qqq");
}

TEST_F(OnScreenKeyboard, DeleteTakesAWholeCharacter) {
    strcpy(text, "ab\xc3\xa9");
    open(KEYBOARD_ALPHA, 10);
    type(KEY_DEL);
    EXPECT_STREQ(text, "ab");
}

TEST_F(OnScreenKeyboard, TypingANumber) {
    open(KEYBOARD_NUM, 100);
    type('1');
    type('0');
    type('0');
    EXPECT_STREQ(text, "100");
    type('0');
    EXPECT_STREQ(text, "100") << "1000 is more than 100";
    type(KEY_DEL);
    EXPECT_STREQ(text, "10");
    type('7');
    EXPECT_STREQ(text, "10") << "107 is more than 100";
    type(KEY_DEL);
    type(KEY_DEL);
    type('0');
    type('5');
    EXPECT_STREQ(text, "5") << "printed as a number";
    result = 7;
    type(KEY_DONE);
    EXPECT_EQ(result, 7) << "a positive result is kept";
    EXPECT_EQ(finished, 1);
}

TEST_F(OnScreenKeyboard, ExitCancels) {
    result = 3;
    open(KEYBOARD_ALPHA, 10);
    Tap(EMU_KEY_RETURN);
    Tap(EMU_KEY_ESCAPE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_STREQ(text, "q") << "restoring the text is the caller's";
}

TEST_F(OnScreenKeyboard, KeyboardIsModal) {
    static guiLabel_t page_label;
    page_label = {};
    GUI_CreateLabelBox(&page_label, 0, 0, 20, 7, &Display.font[STYLE_DEFAULT], nullptr, nullptr, "P");
    open(KEYBOARD_ALPHA, 10);
    EXPECT_EQ(GUI_IsModal(), &kb.header);
    GUI_RemoveObj(&kb.header);
    EXPECT_EQ(GUI_IsModal(), nullptr);
    Tap(EMU_KEY_RETURN);
    EXPECT_STREQ(text, "") << "removed, it takes no keys";
}

// The letter layout with "Ab" typed and the cursor on "D"; keys are 10 x 11 boxes, labels in the
// block font (small letters while capitals are off).
TEST_F(OnScreenKeyboard, LetterLayout) {
    strcpy(text, "Ab");
    open(KEYBOARD_ALPHA, 10);
    go('D');
    GUI_RefreshScreen();
    EXPECT_GUI_SCREEN("keyboard_alpha");
}

TEST_F(OnScreenKeyboard, NumberPad) {
    strcpy(text, "42");
    open(KEYBOARD_NUM, 100);
    GUI_RefreshScreen();
    EXPECT_GUI_SCREEN("keyboard_num");
}
