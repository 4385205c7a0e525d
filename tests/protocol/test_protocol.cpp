// The protocol framework: the protocol table and every protocol's answers, option tables,
// starting and the safety check, binding state, stick movement and the module probe.
#include "protocol/harness.h"
#include "scratch.h"

#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/pages.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Tests the protocol framework through its public calls, mostly by setting the global Model and
// Transmitter and asking for the answers. The answer table drives the checks that are alike for
// many protocols, and load() puts a protocol with known ID and options in force before each
// question. Tests of starting, binding and probing use the harness instead, which moves simulated
// time and records delays, frames and binding requests. Some answers depend on earlier calls:
// asking for an option table also fills in defaults, and setting the bind state also records the
// stick positions.
enum { TS_NA = PROTO_TELEM_UNSUPPORTED, TS_OFF = PROTO_TELEM_OFF, TS_ON = PROTO_TELEM_ON };

// What each protocol answers. Autobind and telemetry are given for all options 0 and for
// option 0 = 1; the current ID with the model's fixed ID 4242.
struct Answers {
    enum Protocols protocol;
    const char *name;
    int module;
    int max_ch, default_ch;
    // Whether the protocol binds by itself at each start, for the three loads of the test: no ID,
    // the fixed ID, and option 0 set to 1 without an ID.
    int autobind_no_id, autobind_fixed_id, autobind_opt0_1;
    // 0 stands for a protocol that reports no ID even though the model has one.
    u32 id;
    // The type is compared only where telemetry is supported, so the 0 beside TS_NA is a filler.
    int telem_opts0, telem_opt0_1, telem_type;
    const char *first_option; // nullptr: no option table
};

constexpr u32 FID = 4242;
// DEVO is not listed; other tests below cover it. The columns for option 0 show what that option
// does: Hubsan stops binding by itself when it is 1, WK2801 does so when an ID is fixed, and Frsky
// and iNAV have telemetry on at 0 and off at 1, the reverse of DSM2.
const Answers answers[] = {
    {PROTOCOL_WK2801, "WK2801", CYRF6936, 8, 8, 1, 0, 1, 0, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_WK2601, "WK2601", CYRF6936, 7, 6, 1, 1, 1, 0, TS_NA, TS_NA, 0, "Chan mode"},
    {PROTOCOL_WK2401, "WK2401", CYRF6936, 4, 4, 1, 1, 1, 0, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_DSM2, "DSM2", CYRF6936, 12, 7, 0, 0, 0, FID, TS_OFF, TS_ON, TELEM_DSM, "Telemetry"},
    {PROTOCOL_DSMX, "DSMX", CYRF6936, 12, 7, 0, 0, 0, FID, TS_OFF, TS_ON, TELEM_DSM, "Telemetry"},
    {PROTOCOL_J6PRO, "J6Pro", CYRF6936, 12, 6, 0, 0, 0, 0, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_FLYSKY, "Flysky", A7105, 12, 8, 1, 0, 1, 0, TS_NA, TS_NA, 0, "WLToys ext."},
    {PROTOCOL_AFHDS2A, "AFHDS-2A", A7105, 12, 8, 0, 0, 0, FID, TS_ON, TS_ON, TELEM_FRSKY, "Outputs"},
    {PROTOCOL_HUBSAN, "Hubsan4", A7105, 11, 11, 1, 1, 0, 0, TS_ON, TS_ON, TELEM_DEVO, "Format"},
    {PROTOCOL_JOYSWAY, "Joysway", A7105, 4, 4, 1, 1, 1, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_FRSKY2WAY, "Frsky", CC2500, 8, 8, 0, 0, 0, FID, TS_ON, TS_OFF, TELEM_FRSKY, "Telemetry"},
    {PROTOCOL_FRSKY1WAY, "Frsky-V8", CC2500, 8, 8, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_FRSKYX, "FrskyX", CC2500, 12, 8, 0, 0, 0, FID, TS_ON, TS_ON, TELEM_FRSKY, "Failsafe"},
    {PROTOCOL_SKYARTEC, "Skyartec", CC2500, 7, 7, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_SFHSS, "S-FHSS", CC2500, 8, 8, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Freq-Fine"},
    {PROTOCOL_V202, "V202", NRF24L01, 12, 6, 0, 0, 0, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_SLT, "SLT", NRF24L01, 6, 6, 1, 1, 1, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_HiSky, "HiSky", NRF24L01, 7, 6, 0, 0, 0, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_YD717, "YD717", NRF24L01, 9, 5, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_SymaX, "SymaX", NRF24L01, 9, 6, 1, 1, 1, FID, TS_NA, TS_NA, 0, "SymaX5C"},
    {PROTOCOL_CFlie, "CFlie", NRF24L01, 5, 5, 0, 0, 0, FID, TS_OFF, TS_ON, TELEM_DSM, "Telemetry"},
    {PROTOCOL_H377, "H377", NRF24L01, 6, 6, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_HM830, "HM830", NRF24L01, 5, 5, 1, 1, 1, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_KN, "KN", NRF24L01, 11, 11, 0, 0, 0, FID, TS_NA, TS_NA, 0, "Re-bind"},
    {PROTOCOL_ESKY150, "ESky150", NRF24L01, 7, 4, 0, 0, 0, FID, TS_NA, TS_NA, 0, "Re-bind"},
    {PROTOCOL_ESKY, "ESky", NRF24L01, 6, 6, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_BLUEFLY, "BlueFly", NRF24L01, 6, 6, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_CX10, "CX10", NRF24L01, 12, 5, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_CG023, "CG023", NRF24L01, 9, 9, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_HONTAI, "HonTai", NRF24L01, 11, 11, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_FY326, "FY326", NRF24L01, 11, 11, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_BAYANG, "Bayang", NRF24L01, 11, 11, 1, 1, 1, FID, TS_OFF, TS_ON, TELEM_DSM, "Telemetry"},
    {PROTOCOL_H8_3D, "H8-3D", NRF24L01, 11, 11, 1, 1, 1, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_MJXQ, "MJXq", NRF24L01, 12, 12, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_MT99XX, "MT99XX", NRF24L01, 9, 9, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    {PROTOCOL_ASSAN, "ASSAN", NRF24L01, 8, 8, 0, 0, 0, FID, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_FQ777, "FQ777", NRF24L01, 10, 10, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    // iNAV sends 16 RC channels; the framework offers the 12 outputs.
    {PROTOCOL_INAV, "iNAV", NRF24L01, 12, 12, 1, 1, 1, 0, TS_ON, TS_OFF, TELEM_DSM, "Telemetry"},
    {PROTOCOL_Q303, "Q303", NRF24L01, 11, 11, 1, 1, 1, FID, TS_NA, TS_NA, 0, "Format"},
    // PPM's count follows from its options, which GETOPTIONS defaults: (22500-400)/1900 = 11.
    {PROTOCOL_PPM, "PPM", TX_MODULE_LAST, 11, 6, 1, 1, 1, 0, TS_NA, TS_NA, 0, "Center PW"},
    {PROTOCOL_USBHID, "USBHID", TX_MODULE_LAST, 12, 6, 1, 1, 1, 0, TS_NA, TS_NA, 0, nullptr},
    {PROTOCOL_TESTRF, "TESTRF", TX_MODULE_LAST, 12, 6, 1, 1, 1, 0, TS_NA, TS_NA, 0, "Radio"},
};

// Makes p the model's protocol with all options 0 except the first, then has the framework load
// it. Options left by the case before, or defaults filled in by PROTOCOL_GetOptions(), are wiped,
// so each load starts from the same state.
void load(enum Protocols p, u32 fixed_id = 0, s16 opt0 = 0) {
    Model.protocol = p;
    Model.fixed_id = fixed_id;
    memset(Model.proto_opts, 0, sizeof Model.proto_opts);
    Model.proto_opts[0] = opt0;
    PROTOCOL_Load(1);
}

// Returns what fn prints. The flush happens inside the captured call, so text still held in the
// stdout buffer is not lost to the result. It takes a plain function pointer, so a lambda passed
// here must capture nothing.
std::string capture(void (*fn)()) {
    return console_of([&] {
        fn();
        fflush(stdout);
    });
}
} // namespace

TEST(ProtocolTable, NamesOrdersAndModules) {
    EXPECT_STREQ(ProtocolNames[PROTOCOL_NONE], "None");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_DEVO], "DEVO");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_TESTRF], "TESTRF");
    EXPECT_STREQ(MODULE_NAME[NRF24L01], "NRF24l01");
    EXPECT_STREQ(MODULE_NAME[MULTIMOD], "MultiMod");
    for (const Answers &a : answers)
        EXPECT_STREQ(ProtocolNames[a.protocol], a.name);
    const u8 eatrg[] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    const u8 taerg[] = {INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_GEAR1};
    const u8 aetrg[] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    for (int p = 0; p < PROTOCOL_COUNT; p++) {
        // The choice relies on the order of the enum: protocols up to WK2401 send elevator first,
        // those from PPM on have no fixed order, and between them the five named ones send
        // throttle first and the rest aileron first. A protocol inserted in the enum falls into
        // one of these ranges.
        const u8 *want = p == PROTOCOL_NONE || p >= PROTOCOL_PPM ? nullptr
                         : p <= PROTOCOL_WK2401                  ? eatrg
                         : p == PROTOCOL_DSM2 || p == PROTOCOL_DSMX || p == PROTOCOL_HM830 ||
                                 p == PROTOCOL_KN || p == PROTOCOL_ESKY150
                             ? taerg
                             : aetrg;
        if (!want) {
            EXPECT_EQ(ProtocolChannelMap[p], nullptr) << ProtocolNames[p];
        } else {
            // Only the first five channels are compared.
            EXPECT_EQ(memcmp(ProtocolChannelMap[p], want, 5), 0) << ProtocolNames[p];
        }
    }
}

TEST(ProtocolTable, EveryProtocolAnswers) {
    ProtocolHarness h(PROTOCOL_NONE);
    for (const Answers &a : answers) {
        SCOPED_TRACE(a.name);
        load(a.protocol);
        // Passes when a table exists exactly where a first option is named. It also has to come
        // before the channel count: the call fills in PPM's defaults, and without them PPM would
        // answer 10 and not the 11 of the table.
        EXPECT_NE(PROTOCOL_GetOptions() != nullptr, a.first_option == nullptr);
        if (a.first_option) {
            ProtoOption opt;
            ASSERT_TRUE(PROTOCOL_GetOption(PROTOCOL_GetOptions(), 0, &opt));
            EXPECT_STREQ(opt.name, a.first_option);
        }
        EXPECT_EQ(PROTOCOL_NumChannels(), a.max_ch);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), a.default_ch);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), a.autobind_no_id);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), a.telem_opts0);
        // Without telemetry support the type has no meaning for the protocol, so it is left out.
        if (a.telem_opts0 != TS_NA) {
            EXPECT_EQ(PROTOCOL_GetTelemetryType(), a.telem_type);
        }
        load(a.protocol, FID);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), a.autobind_fixed_id);
        EXPECT_EQ(PROTOCOL_CurrentID(), a.id);
        // Back to no fixed ID, so that only option 0 differs from the first load.
        load(a.protocol, 0, 1);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), a.autobind_opt0_1);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), a.telem_opt0_1);
        EXPECT_EQ(PROTOCOL_HasModule(a.protocol), 1);
    }
    // Hubsan's telemetry follows its third option.
    load(PROTOCOL_HUBSAN);
    Model.proto_opts[2] = 1;
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), TS_OFF);
}

TEST(ProtocolTable, NoneAndMissingModulesAnswerTheDefaults) {
    ProtocolHarness h(PROTOCOL_NONE);
    // Used twice, since a protocol whose module is missing has to answer just like no protocol at
    // all.
    auto check_none = [] {
        EXPECT_EQ(PROTOCOL_NumChannels(), 12);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 12);
        EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
        EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
        EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
        EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DEVO);
    };
    PROTOCOL_Load(1);
    check_none();

    // A port of 0 marks the module as absent. It must be cleared before the load, which looks at
    // it.
    Transmitter.module_enable[CYRF6936].port = 0;
    Model.protocol = PROTOCOL_DSM2;
    Model.fixed_id = FID;
    EXPECT_EQ(capture([] { PROTOCOL_Load(1); }), "Module is not defined!\n");
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_DSM2), 0);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_FLYSKY), 1);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_PPM), 1) << "needs no module";
    check_none();

    // Starting a protocol whose module is missing only stops the protocol timer.
    Model.protocol = PROTOCOL_DEVO;
    // Gives PROTOCOL_Init() a running timer to stop. If it went on, its callback every 10 would
    // leave delays in the record during the 1000 that follow.
    CLOCK_StartTimer(10, [] { return (u16)10; });
    PROTOCOL_Init(0);
    h.advance(1000);
    EXPECT_TRUE(h.delays().empty());
    EXPECT_TRUE(h.frames().empty());
}

TEST(ProtocolTable, PowerAmplifiers) {
    ProtocolHarness h(PROTOCOL_NONE);
    // One bit for each module number, so here just the A7105 has an amplifier. Flysky uses that
    // module, DEVO uses another, and PPM and None use none.
    Transmitter.module_poweramp = 1 << A7105;
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_FLYSKY), 1);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_DEVO), 0);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_PPM), 0);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_NONE), 0);
}

TEST(ProtocolTable, LoadingResetsTelemetryOnlyForTelemetryProtocols) {
    ProtocolHarness h(PROTOCOL_NONE);
    struct Case {
        enum Protocols p;
        s16 opt0;
        bool cleared;
        int type;
    } cases[] = {
        {PROTOCOL_DSM2, 1, true, TELEM_DSM}, // on
        {PROTOCOL_DSM2, 0, true, TELEM_DSM}, // off, but supported
        {PROTOCOL_FRSKYX, 0, true, TELEM_FRSKY}, {PROTOCOL_DEVO, 0, true, TELEM_DEVO},
        // Unsupported: the kind of a fresh start, not that of the protocol before, since the
        // model file names its alarm sources in the kind in force and a start reads them back
        // in this one.
        {PROTOCOL_J6PRO, 0, true, TELEM_DEVO},
    };
    // Each case starts with a planted value and the FrSky type. The value must be gone after the
    // load in all five cases: also with telemetry switched off, also for J6Pro, which supports
    // none, and also for FrskyX, where the type stays the same and so cannot be what triggers the
    // clearing.
    for (const Case &c : cases) {
        SCOPED_TRACE(ProtocolNames[c.p]);
        memset(&Telemetry, 0, sizeof Telemetry);
        Telemetry.value[3] = 77;
        TELEMETRY_SetType(TELEM_FRSKY);
        load(c.p, 0, c.opt0);
        EXPECT_EQ(Telemetry.value[3], c.cleared ? 0 : 77);
        EXPECT_EQ(TELEMETRY_Type(), c.type);
    }
}

TEST(ProtocolTable, MapChannelFollowsTheChannelOrder) {
    ProtocolHarness h(PROTOCOL_DEVO);
    // The answer is 20 plus the position in the protocol's channel order: DEVO sends elevator,
    // aileron, throttle, rudder, gear, so throttle is at position 2 and gives 22. An input outside
    // the order, or a protocol without one, returns the second argument unchanged.
    EXPECT_EQ(PROTOCOL_MapChannel(INP_ELEVATOR, 99), 20);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 99), 22);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_GEAR1, 99), 24);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_AUX4, 99), 99);
    // No load is needed, as the mapping follows Model.protocol directly. DSM2 sends throttle
    // first, so it moves from 22 to 20.
    Model.protocol = PROTOCOL_DSM2;
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 99), 20);
    Model.protocol = PROTOCOL_PPM;
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 99), 99);
    Model.protocol = (enum Protocols)200; // a damaged value reads as no protocol
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 7), 7);
}

// ---- Option tables ----

TEST(ProtocolOptions, NumericOrList) {
    // Each option is its name, its values and a nullptr, and one more nullptr ends the table. An
    // option is numeric if either of its first two values reads as a number other than 0; the
    // third text is then the step, with the small step in the low 16 bits and the large one above.
    // 655361 is 10 * 65536 + 1, so small 1 and large 10.
    const char *const table[] = {
        "Range",     "-100", "100",   nullptr,           // numeric, steps 1
        "Names",     "Off",  "On",    nullptr,           // two names read as 0: a list
        "Zero step", "1",    "10",    "0",      nullptr, // step text 0: a list
        "Split",     "0",    "2000",  "655361", nullptr, // small 1, large 10
        "One",       "50",   "400",   "5",      nullptr, // small and large 5
        "Big only",  "1",    "9",     "65536",  nullptr, // small 0 means 1, large 1
        "Zeros",     "0",    "0",     nullptr,           // both ends 0: a list
        "Not whole", "1x",   "5",     nullptr,           // "1x" reads 0, but "5" makes it numeric
        "Fifth",     "a",    nullptr,                    // beyond the four stored options
        nullptr,
    };
    // values counts the texts after the name, the step text included, so "Split" has 3.
    struct Want {
        const char *name;
        u8 numeric;
        s32 min, max;
        u16 small, large;
        int values;
    } want[] = {
        {"Range", 1, -100, 100, 1, 1, 2},
        {"Names", 0, 0, 0, 0, 0, 2},
        {"Zero step", 0, 0, 0, 0, 0, 3},
        {"Split", 1, 0, 2000, 1, 10, 3},
    };
    ProtoOption opt;
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(want[i].name);
        ASSERT_TRUE(PROTOCOL_GetOption(table, i, &opt));
        EXPECT_STREQ(opt.name, want[i].name);
        EXPECT_EQ(opt.numeric, want[i].numeric);
        EXPECT_EQ(opt.num_values, want[i].values);
        // For a list the limits and steps are not compared; the zeros in the table only fill the
        // row.
        if (opt.numeric) {
            EXPECT_EQ(opt.min, want[i].min);
            EXPECT_EQ(opt.max, want[i].max);
            EXPECT_EQ(opt.small_step, want[i].small);
            EXPECT_EQ(opt.large_step, want[i].large);
        }
    }
    // The table holds nine options, but counting stops at the four a model can store.
    EXPECT_EQ(PROTOCOL_NumOptions(table), 4);
    EXPECT_FALSE(PROTOCOL_GetOption(table, 4, &opt)) << "only four options are stored";
    EXPECT_FALSE(PROTOCOL_GetOption(nullptr, 0, &opt));

    // The rest of the table, read as if they came first.
    const char *const more[] = {"One",       "50",    "400",   "5",     nullptr, "Big only", "1",
                                "9",         "65536", nullptr, "Zeros", "0",     "0",        nullptr,
                                "Not whole", "1x",    "5",     nullptr, nullptr};
    // The step 5 has nothing in its high half, so the large step takes over the small one.
    ASSERT_TRUE(PROTOCOL_GetOption(more, 0, &opt));
    EXPECT_EQ(opt.small_step, 5);
    EXPECT_EQ(opt.large_step, 5);
    // 65536 has an empty low half and 1 in the high half. The small step is raised to 1, as a step
    // of 0 would never change the value.
    ASSERT_TRUE(PROTOCOL_GetOption(more, 1, &opt));
    EXPECT_EQ(opt.small_step, 1);
    EXPECT_EQ(opt.large_step, 1);
    // Both ends read as 0, which cannot be told from text, so this counts as a list.
    ASSERT_TRUE(PROTOCOL_GetOption(more, 2, &opt));
    EXPECT_EQ(opt.numeric, 0);
    ASSERT_TRUE(PROTOCOL_GetOption(more, 3, &opt));
    EXPECT_EQ(opt.numeric, 1);
    EXPECT_EQ(opt.min, 0);
    EXPECT_EQ(opt.max, 5);

    char buf[16];
    ASSERT_TRUE(PROTOCOL_GetOption(table, 1, &opt));
    // For a list the value is an index into the texts, so 1 gives the second one. For a numeric
    // option the value itself is printed.
    EXPECT_STREQ(PROTOCOL_OptionValueStr(buf, sizeof buf, &opt, 1), "On");
    EXPECT_STREQ(PROTOCOL_OptionValueStr(buf, sizeof buf, &opt, 7), "7")
        << "an unknown index shows as a number";
    ASSERT_TRUE(PROTOCOL_GetOption(table, 0, &opt));
    EXPECT_STREQ(PROTOCOL_OptionValueStr(buf, sizeof buf, &opt, -42), "-42");
}

TEST(ProtocolOptions, ProtocolTablesAndTheirDefaults) {
    ProtocolHarness h(PROTOCOL_NONE);
    struct Case {
        enum Protocols p;
        int n;
        const char *name;
        u8 numeric;
        s32 min, max;
        u16 small, large;
    } cases[] = {
        {PROTOCOL_AFHDS2A, 1, "Servo Hz", 1, 50, 400, 5, 5},
        {PROTOCOL_AFHDS2A, 3, "RX ID2", 1, -32768, 32767, 1, 1},
        {PROTOCOL_FRSKYX, 1, "AD2GAIN", 1, 0, 2000, 1, 10},
        {PROTOCOL_PPM, 0, "Center PW", 1, 1000, 1800, 10, 50},
        {PROTOCOL_PPM, 3, "Frame Size", 1, 10000, 30000, 100, 500},
        {PROTOCOL_TESTRF, 1, "Tx Power", 1, 0, 7, 1, 1},
        {PROTOCOL_WK2601, 2, "COL Limit", 1, -100, 100, 1, 1},
        {PROTOCOL_DSM2, 3, "F.Log filter", 0, 0, 0, 0, 0},
        {PROTOCOL_CX10, 0, "Format", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.p);
        ProtoOption opt;
        ASSERT_TRUE(PROTOCOL_GetOption(PROTOCOL_GetOptions(), c.n, &opt));
        EXPECT_STREQ(opt.name, c.name);
        EXPECT_EQ(opt.numeric, c.numeric);
        // The list options have no limits or steps to compare, only their name and kind.
        if (c.numeric) {
            EXPECT_EQ(opt.min, c.min);
            EXPECT_EQ(opt.max, c.max);
            EXPECT_EQ(opt.small_step, c.small);
            EXPECT_EQ(opt.large_step, c.large);
        }
    }
    load(PROTOCOL_CX10);
    ProtoOption opt;
    ASSERT_TRUE(PROTOCOL_GetOption(PROTOCOL_GetOptions(), 0, &opt));
    // The names are selected by index, so the count and the last entry together show that the list
    // was read to its end.
    EXPECT_EQ(opt.num_values, 8);
    EXPECT_STREQ(opt.values[7], "Q242");

    // Defaults go into unset options when the table is asked for.
    load(PROTOCOL_AFHDS2A);
    // One above the upper limit of 400: the value counts as unset and goes back to 50. The limit
    // itself, tried next, is kept.
    Model.proto_opts[1] = 401;
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[1], 50);
    Model.proto_opts[1] = 400;
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[1], 400);
    load(PROTOCOL_HUBSAN);
    PROTOCOL_GetOptions();
    // load() left this option at 0, which lies outside its range and so is replaced by the
    // default.
    EXPECT_EQ(Model.proto_opts[1], 5885);
    load(PROTOCOL_FRSKYX);
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[1], 100);
    load(PROTOCOL_PPM);
    EXPECT_EQ(PROTOCOL_NumChannels(), 10) << "before the defaults";
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[0], 1100);
    EXPECT_EQ(Model.proto_opts[1], 400);
    EXPECT_EQ(Model.proto_opts[2], 400);
    EXPECT_EQ(Model.proto_opts[3], 22500);
    EXPECT_EQ(PROTOCOL_NumChannels(), 11);
    // Options from a file are not checked: a zero slot width must not divide by zero.
    Model.proto_opts[0] = 100;
    // 100 - 50 - 50 = 0, so the slot width that divides the frame is 0, and the answer falls back
    // to one channel.
    Model.proto_opts[1] = -50;
    Model.proto_opts[2] = -50;
    EXPECT_EQ(PROTOCOL_NumChannels(), 1);
}

// ---- Safety ----

TEST(ProtocolSafety, ThresholdsAtTheirEdges) {
    ProtocolHarness h(PROTOCOL_DEVO);
    // The mixer's own array of sources. Writing to it sets the value the safety check will see,
    // without going through sticks or mixers.
    volatile s32 *raw = MIXER_GetInputs();
    // The limits lie 1 % from the ends and 2 % around the middle of a full scale of 10000: low is
    // safe up to -9900, high from 9900, and zero while the value is less than 200 away. -9900
    // passes and -9899 does not; 199 passes and 200 does not.
    struct Case {
        u8 mode;
        s32 value;
        bool unsafe;
    } cases[] = {
        {SAFE_MIN, -10000, false}, {SAFE_MIN, -9900, false}, {SAFE_MIN, -9899, true}, {SAFE_MIN, -9801, true},
        {SAFE_MIN, 0, true},       {SAFE_ZERO, -199, false}, {SAFE_ZERO, -200, true}, {SAFE_ZERO, 199, false},
        {SAFE_ZERO, 200, true},    {SAFE_ZERO, 0, false},    {SAFE_MAX, 9900, false}, {SAFE_MAX, 9899, true},
        {SAFE_MAX, 10000, false},  {SAFE_NONE, 5000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " value " << c.value);
        // Clears the rule of the case before, so that a single source can be reported.
        memset(Model.safety, 0, sizeof Model.safety);
        Model.safety[INP_AUX4] = c.mode; // source 5 is input 5
        raw[INP_AUX4] = c.value;
        // The result is a bit mask with bit n for source n. The cast to 64 bits matters for the
        // sources above 31 used in the next test.
        EXPECT_EQ(PROTOCOL_CheckSafe(), c.unsafe ? (uint64_t)1 << INP_AUX4 : 0u);
    }
}

TEST(ProtocolSafety, ThrottleChannelChannelsAndPpmInputs) {
    ProtocolHarness h(PROTOCOL_DEVO);
    volatile s32 *raw = MIXER_GetInputs();
    Model.safety[0] = SAFE_MIN; // the throttle's output channel in the protocol's order
    // Output channel n is source 20 + n. All are set low first, so that only the channel raised
    // afterwards can be unsafe.
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        raw[21 + ch] = -10000;
    // The rule is stored at index 0 and is reported as bit 0, whichever channel the throttle turns
    // out to be on.
    raw[21 + 2] = 0; // channel 3
    EXPECT_EQ(PROTOCOL_CheckSafe(), 1u) << "DEVO carries throttle on channel 3";
    Model.protocol = PROTOCOL_DSM2;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 0u) << "DSM2 carries it on channel 1";
    raw[21 + 0] = 0;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 1u);
    Model.protocol = PROTOCOL_PPM;
    // Channel 1 is low again while channel 3 is still at 0, so the alarm can only come from
    // channel 3.
    raw[21 + 0] = -10000;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 1u) << "without a channel order: channel 3";

    // Sources above the inputs: output channel 1 (21), virtual channel 1 (33), PPM inputs
    // 43 and 50, read as the mixer reads them (the PPM inputs from the source array).
    Model.safety[0] = SAFE_NONE;
    // Ends the throttle case, so that the mask below holds nothing but the new sources.
    raw[21 + 2] = -10000;
    Model.safety[21] = SAFE_ZERO;
    Model.safety[33] = SAFE_ZERO;
    Model.safety[43] = SAFE_MAX;
    Model.safety[50] = SAFE_MAX;
    raw[21] = 0;
    raw[33] = 0;
    raw[43] = 10000;
    raw[50] = 10000;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
    // 300 is outside the band around zero and 0 is far below 9900, so two of the four rules now
    // fail. Sources 21 and 43 stay within theirs and must not appear in the mask.
    raw[33] = 300;
    raw[50] = 0;
    EXPECT_EQ(PROTOCOL_CheckSafe(), ((uint64_t)1 << 33) | ((uint64_t)1 << 50));
}

TEST(ProtocolSafety, UnsafeSourceHoldsTheStart) {
    ProtocolHarness h(PROTOCOL_DEVO);
    Model.safety[INP_GEAR1] = SAFE_MIN;
    // The rule asks for the low end, and the input stands at the high end.
    MIXER_GetInputs()[INP_GEAR1] = 10000;
    h.start();
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(h.frames().empty()) << "the chip is not touched";
    PROTOCOL_Bind(); // binding asks nothing of a protocol that has not started
    EXPECT_TRUE(h.frames().empty());

    // The input is still at 10000: the argument skips the check, it does not wait for the value to
    // become safe.
    h.start(1); // confirmed by the user
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_FALSE(h.frames().empty());
    ASSERT_TRUE(h.run_callbacks(1));
}

// ---- Binding ----

TEST(ProtocolBinding, TimeLeftAndExpiry) {
    ProtocolHarness h(PROTOCOL_NONE);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // From here the remaining time counts down with the simulated clock: after 400 it is 600.
    PROTOCOL_SetBindState(1000);
    EXPECT_EQ(PROTOCOL_Binding(), 1000u);
    h.advance(400);
    EXPECT_EQ(PROTOCOL_Binding(), 600u);
    h.advance(600);
    // 0 would mean that no binding is going on, so the time left stops at 1 until the protocol
    // itself sets the state to 0.
    EXPECT_EQ(PROTOCOL_Binding(), 1u) << "run out, but the protocol has not ended it";
    h.advance(5000);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_SetBindState(BIND_FOREVER);
    h.advance(100000);
    EXPECT_EQ(PROTOCOL_Binding(), BIND_FOREVER);
    // Only the calls of PROTOCOL_SetBindState() are recorded; running out of time adds no entry.
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{1000, 0, BIND_FOREVER}));
}

TEST(ProtocolBinding, SticksMovedBeyond3000) {
    ProtocolHarness h(PROTOCOL_NONE);
    Transmitter.mode = MODE_1;
    EMU_HoldInput(INP_ELEVATOR, 0);
    EMU_HoldInput(INP_AILERON, 0);
    PROTOCOL_SetBindState(5000); // records where the sticks are
    // The movements of both sticks are added without their signs: 1500 and -1500 make 3000, which
    // is still allowed, while 1500 and -1501 make 3001 and count as moved. Each row is measured
    // from the recorded position and not from the row before: from 3000 to -3000 is 6000, yet the
    // answer is 0.
    struct Case {
        s32 ele, ail;
        int moved;
    } cases[] = {
        {1500, -1500, 0}, {3000, 0, 0},  {-3000, 0, 0}, {1500, -1501, 1},
        {3001, 0, 1},     {0, -3001, 1}, {0, 0, 0},
    };
    for (const Case &c : cases) {
        EMU_HoldInput(INP_ELEVATOR, c.ele);
        EMU_HoldInput(INP_AILERON, c.ail);
        EXPECT_EQ(PROTOCOL_SticksMoved(0), c.moved) << c.ele << " " << c.ail;
    }
    // In stick mode 2 the elevator function is on the physical throttle stick.
    Transmitter.mode = MODE_2;
    EMU_HoldInput(INP_ELEVATOR, 0);
    EMU_HoldInput(INP_THROTTLE, 0);
    // The argument 1 records the present position as the new reference, which is needed because
    // the physical stick for elevator has changed with the mode.
    PROTOCOL_SticksMoved(1);
    // In this mode the elevator input no longer counts, however far it moves.
    EMU_HoldInput(INP_ELEVATOR, 9000);
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
    EMU_HoldInput(INP_THROTTLE, 3001);
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 1);
}

// ---- The module probe ----

TEST(ProtocolModules, AllAnsweringStartsTheModelsProtocol) {
    ProtocolHarness h(PROTOCOL_DEVO);
    // Probes the chips and then loads and starts the model's protocol, so no separate start is
    // needed here.
    PROTOCOL_InitModules();
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(h.bind_calls, std::vector<u32>{12000}) << "DEVO started and binds";
    EXPECT_TRUE(h.run_callbacks(1));
    // The four radio modules; each one answered and keeps its port.
    for (int m = 0; m < 4; m++)
        EXPECT_NE(Transmitter.module_enable[m].port, 0u);
}

TEST(ProtocolModules, MissingChipIsDisabledAndHoldsTheStart) {
    ProtocolHarness h(PROTOCOL_DEVO);
    // The simulated chip now fails its reset, which the probe takes as a missing module.
    SIM_SetChipReset(CYRF6936, 0);
    EXPECT_EQ(capture(PROTOCOL_InitModules), "Module is not defined!\n")
        << "the model's protocol is loaded again after the probe, and its module is gone";
    // The model keeps its choice; only the transmitter's module setting was changed.
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_DEVO), 0);
    EXPECT_NE(Transmitter.module_enable[A7105].port, 0u) << "its chip answered, so it stays";
    // The default count of no protocol, since DEVO could not be loaded.
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);

    // While the missing-module dialog is up nothing starts; when it has closed, the next
    // dialog check starts the protocol, which has no module and so sends nothing.
    EXPECT_EQ(capture([] { PROTOCOL_Init(0); }), "");
    ASSERT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(capture(PROTOCOL_CheckDialogs), "") << "the dialog is still up";
    DialogClose(GUI_IsModal(), 1); // the user's Ok
    EXPECT_EQ(capture(PROTOCOL_CheckDialogs), "Module is not defined!\n");
    h.advance(3000);
    EXPECT_TRUE(h.delays().empty());
}

TEST(ProtocolModules, ForcedModulesStayEnabled) {
    ProtocolHarness h(PROTOCOL_DEVO);
    // With this setting a module keeps its port even if its chip does not answer. The dialog about
    // it still opens, and it holds the start just as in the test before.
    Transmitter.extra_hardware = FORCE_MODULES;
    SIM_SetChipReset(CYRF6936, 0);
    PROTOCOL_InitModules();
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    // Drops the frames of the probe, so that the check below sees only what PROTOCOL_Init() sends.
    h.clear();
    PROTOCOL_Init(0);
    EXPECT_TRUE(h.frames().empty()) << "held while the missing-module dialog is up";
    ASSERT_TRUE(PAGE_DialogVisible());
    DialogClose(GUI_IsModal(), 1);
    PROTOCOL_CheckDialogs();
    // Unlike the disabled module above, the forced one lets DEVO really start and ask for its
    // binding time of 12000.
    EXPECT_EQ(h.bind_calls, std::vector<u32>{12000});
    EXPECT_TRUE(h.run_callbacks(1));
}

TEST(ProtocolModules, AbsentModulesAreNotProbed) {
    ProtocolHarness h(PROTOCOL_FLYSKY);
    // The port is cleared before the probe, so the module counts as not fitted. Its chip would
    // fail as well, but as it is never asked, no dialog opens and Flysky starts at once.
    Transmitter.module_enable[CYRF6936].port = 0;
    SIM_SetChipReset(CYRF6936, 0);
    PROTOCOL_InitModules();
    // Has to hold before the loop below, which would pass without checking anything on an empty
    // record.
    EXPECT_FALSE(h.frames().empty()) << "Flysky set its chip up";
    for (const BusFrame &f : h.frames())
        EXPECT_NE(f.module, CYRF6936) << dump(h.frames());
    EXPECT_EQ(Model.protocol, PROTOCOL_FLYSKY);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe()) << "nothing missing: the protocol was started";
}
