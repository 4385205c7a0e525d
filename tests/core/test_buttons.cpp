// Button events on the virtual clock: timing of press, long press and release, and the chain.
#include "buttons.h"
#include "scratch.h"
#include "target/common/emu/sim/sim.h"
#include "target/emu_varo10/gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr u32 ENTER = CHAN_ButtonMask(BUT_ENTER);
constexpr u32 UP = CHAN_ButtonMask(BUT_UP);
constexpr u32 DOWN = CHAN_ButtonMask(BUT_DOWN);
// BUTTON_HAD_LONGPRESS is not named in this mask, yet handlers registered with ALL still get it,
// added to the release after a long hold.
constexpr unsigned ALL = BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;

struct Event {
    char who;
    u32 at; // ms after the hold began
    u32 buttons;
    unsigned flags;
    bool operator==(const Event &) const = default;
};
void PrintTo(const Event &e, std::ostream *os) {
    *os << e.who << "@" << e.at << " buttons=" << std::hex << e.buttons << std::dec << " flags=" << e.flags;
}

std::vector<Event> events;
u32 t0;

// A handler that logs what it was asked and consumes the kinds in `consumes`.
struct Handler {
    char who;
    unsigned consumes;
    buttonAction_t action{};
};

// A nonzero result consumes the event. One common bit is enough, so a handler that consumes
// BUTTON_RELEASE also consumes a release that carries BUTTON_HAD_LONGPRESS.
unsigned record(u32 buttons, unsigned flags, void *data) {
    auto *h = static_cast<Handler *>(data);
    events.push_back({h->who, SIM_Now() - t0, buttons, flags});
    return (flags & h->consumes) != 0;
}

void reg(Handler &h, u32 button, unsigned flags) {
    BUTTON_RegisterCallback(&h.action, button, flags, record, &h);
}

// One main-loop pass per virtual millisecond, as the loop's timing resolution allows.
void run(u32 ms) {
    // The clock moves before the handler runs, so run(499) makes its last pass 499 ms after the
    // time it was called.
    while (ms--) {
        SIM_Advance(1);
        BUTTON_Handler();
    }
}

// The clock stands still here, so a press set right after SetUp is logged at 0 and a release at
// the time the last run ended.
void set_buttons(u32 buttons) {
    gui.buttons = buttons;
    BUTTON_Handler();
}

class Buttons : public ::testing::Test {
  protected:
    // Makes a pass with all buttons up to end any hold. The log is cleared only after that, so
    // what this pass delivers does not count, and t0 is the time of the test's first press.
    void SetUp() override {
        gui.buttons = 0;
        SIM_Advance(1000);
        BUTTON_Handler();
        events.clear();
        t0 = SIM_Now();
    }
};
} // namespace

TEST_F(Buttons, ShortPressGivesOnePressAndOneRelease) {
    Handler a{'a', ALL};
    reg(a, ENTER, ALL);
    set_buttons(ENTER);
    run(499);
    set_buttons(0);
    run(1000);
    EXPECT_THAT(events, ::testing::ElementsAre(Event{'a', 0, ENTER, BUTTON_PRESS},
                                               Event{'a', 499, ENTER, BUTTON_RELEASE}));
}

TEST_F(Buttons, HoldGivesLongPressesAfter500msThenEvery100ms) {
    Handler a{'a', ALL};
    reg(a, ENTER, ALL);
    set_buttons(ENTER);
    // The delay of 500 ms has to be exceeded, so the first long press comes at 501 and the next at
    // 601 and 701; the one due at 801 falls after the release at 750.
    run(750);
    set_buttons(0);
    EXPECT_THAT(events,
                ::testing::ElementsAre(
                    Event{'a', 0, ENTER, BUTTON_PRESS}, Event{'a', 501, ENTER, BUTTON_LONGPRESS},
                    Event{'a', 601, ENTER, BUTTON_LONGPRESS}, Event{'a', 701, ENTER, BUTTON_LONGPRESS},
                    Event{'a', 750, ENTER, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS}));
    EXPECT_EQ(BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, 66);

    // The next hold starts afresh.
    events.clear();
    t0 = SIM_Now();
    set_buttons(ENTER);
    run(100);
    set_buttons(0);
    EXPECT_THAT(events, ::testing::ElementsAre(Event{'a', 0, ENTER, BUTTON_PRESS},
                                               Event{'a', 100, ENTER, BUTTON_RELEASE}));
}

TEST_F(Buttons, InterruptStopsLongPressesUntilTheButtonsChange) {
    Handler a{'a', ALL};
    reg(a, ENTER | UP, ALL);
    set_buttons(ENTER);
    run(550);
    // One long press, at 501, has come before this. Without the call the next would follow at 601,
    // so the count of events has to stay at 2.
    BUTTON_InterruptLongPress();
    run(1000);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (Event{'a', 501, ENTER, BUTTON_LONGPRESS}));

    // A further button going down during the hold is no new press, and the long presses
    // stay off.
    set_buttons(ENTER | UP);
    run(1000);
    EXPECT_EQ(events.size(), 2u);

    set_buttons(0);
    ASSERT_EQ(events.size(), 3u);
    // 2550 is 550 + 1000 + 1000. The release names both buttons, including UP, whose press was not
    // reported, and still carries the mark of the one long press.
    EXPECT_EQ(events[2], (Event{'a', 2550, ENTER | UP, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS}));
}

TEST_F(Buttons, SecondButtonDuringLongPressKeepsTheFirstsLongPresses) {
    Handler a{'a', ALL};
    reg(a, ENTER | UP, ALL);
    set_buttons(ENTER);
    run(520);
    // UP goes down at 520 without a press event of its own. The long press at 601 still names only
    // ENTER, while the release at 620 names both.
    set_buttons(ENTER | UP);
    run(100);
    set_buttons(0);
    EXPECT_THAT(events, ::testing::ElementsAre(
                            Event{'a', 0, ENTER, BUTTON_PRESS}, Event{'a', 501, ENTER, BUTTON_LONGPRESS},
                            Event{'a', 601, ENTER, BUTTON_LONGPRESS},
                            Event{'a', 620, ENTER | UP, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS}));
}

TEST_F(Buttons, FirstOrdinaryHandlerConsumesAndGetsTheRelease) {
    Handler a{'a', ALL}, b{'b', ALL};
    reg(a, ENTER, ALL);
    // The warning comes because ENTER is already taken. 00018000 is the mask ENTER | UP in
    // hexadecimal, and 3 is press plus release.
    EXPECT_EQ(console_of(([&] { reg(b, ENTER | UP, BUTTON_PRESS | BUTTON_RELEASE); })),
              "WARNING: Button 00018000 with flags 3 is already assigned\n");

    set_buttons(ENTER);
    set_buttons(0);
    EXPECT_THAT(events, ::testing::ElementsAre(Event{'a', 0, ENTER, BUTTON_PRESS},
                                               Event{'a', 0, ENTER, BUTTON_RELEASE}));
}

TEST_F(Buttons, UnconsumedPressFallsThroughAndReleaseGoesOnlyToTheConsumer) {
    // Handler a would consume a release but lets the press pass, so b takes the press and the
    // release goes to b alone.
    Handler a{'a', BUTTON_RELEASE}, b{'b', ALL};
    reg(a, ENTER, ALL);
    reg(b, ENTER, ALL);
    set_buttons(ENTER);
    set_buttons(0);
    EXPECT_THAT(events,
                ::testing::ElementsAre(Event{'a', 0, ENTER, BUTTON_PRESS}, Event{'b', 0, ENTER, BUTTON_PRESS},
                                       Event{'b', 0, ENTER, BUTTON_RELEASE}));
}

TEST_F(Buttons, HandlersSeeOnlyTheirButtonsAndKinds) {
    Handler up{'u', ALL}, press_only{'p', ALL};
    reg(up, UP, ALL);
    reg(press_only, ENTER, BUTTON_PRESS);
    set_buttons(ENTER);
    run(600);
    set_buttons(0);
    EXPECT_THAT(events, ::testing::ElementsAre(Event{'p', 0, ENTER, BUTTON_PRESS}));
}

TEST_F(Buttons, PriorityHandlersComeFirstTheLatestFirst) {
    // Consuming nothing lets each event pass on, so the log shows the whole order of the chain.
    Handler a{'a', 0}, p{'p', 0}, q{'q', 0};
    reg(a, ENTER, ALL);
    EXPECT_EQ(console_of(([&] {
                  reg(p, ENTER, ALL | BUTTON_PRIORITY);
                  reg(q, ENTER, ALL | BUTTON_PRIORITY);
              })),
              "")
        << "priority handlers are not warned about";
    set_buttons(ENTER);
    EXPECT_THAT(events,
                ::testing::ElementsAre(Event{'q', 0, ENTER, BUTTON_PRESS}, Event{'p', 0, ENTER, BUTTON_PRESS},
                                       Event{'a', 0, ENTER, BUTTON_PRESS}));
}

TEST_F(Buttons, ReRegistrationMovesTheHandler) {
    Handler a{'a', 0}, b{'b', 0};
    // Registering a again turns the chain from a, b into b, a, which logs "ba"; putting b at the
    // head keeps that order and logs "ba" once more. An entry linked twice would add a letter.
    console_of([&] {
        reg(a, DOWN, BUTTON_PRESS);
        reg(b, DOWN, BUTTON_PRESS);
        reg(a, DOWN, BUTTON_PRESS); // to the tail, once
        set_buttons(DOWN);
        set_buttons(0);
        reg(b, DOWN, BUTTON_PRESS | BUTTON_PRIORITY); // to the head, once
        set_buttons(DOWN);
        set_buttons(0);
    });
    std::string order;
    for (const Event &e : events)
        order += e.who;
    EXPECT_EQ(order, "baba");

    BUTTON_UnregisterCallback(&b.action);
    BUTTON_UnregisterCallback(&b.action); // not in the chain: nothing happens
    events.clear();
    set_buttons(DOWN);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].who, 'a');
}

namespace {
buttonAction_t self_removing;
int self_removing_calls;
unsigned unregister_self(u32, unsigned, void *) {
    self_removing_calls++;
    BUTTON_UnregisterCallback(&self_removing);
    // 0 means not consumed, so it is the removal and not this result that keeps the first press
    // from b.
    return 0;
}
} // namespace

TEST_F(Buttons, HandlerMayUnregisterItselfDuringDelivery) {
    Handler b{'b', ALL};
    BUTTON_RegisterCallback(&self_removing, ENTER, ALL, unregister_self, nullptr);
    console_of([&] { reg(b, ENTER, ALL); });
    set_buttons(ENTER);
    set_buttons(0);
    // The release before this reached nobody, since b had not consumed the press. So b logs only
    // this second press, at 0 because the clock has not moved.
    set_buttons(ENTER);
    EXPECT_EQ(self_removing_calls, 1);
    // The walk stops at the removed entry; the next press reaches the handler behind it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{'b', 0, ENTER, BUTTON_PRESS}));
}
