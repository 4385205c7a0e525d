// The simulated receivers: values set through the host API travel the protocol's own receive
// and parse path into the telemetry record; with none set the bus is the plain echo.
#include "protocol/harness.h"

#include "target/common/emu/receiver.h"
#include "telemetry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
enum { OPT_TELEM_ON = 0 };

// Frame types a DEVO receiver takes turns with: seven windows carry every one of them.
constexpr int DEVO_WINDOWS_FOR_ALL_TYPES = 7;
constexpr int CALLBACKS_PER_WINDOW = 3; // send, check, read (a hop takes two more)

class DevoReceiver : public ::testing::Test {
  protected:
    // Built with the fixture, before SetUp runs. A test calls h.start() later, so the protocol
    // starts with the options SetUp puts in the model.
    ProtocolHarness h{PROTOCOL_DEVO};

    void SetUp() override {
        Model.proto_opts[0] = OPT_TELEM_ON;
        Model.fixed_id = 77; // bound at once: every fourth packet only hops
    }
    // The EMU_Rx calls take no object, so the values set are shared state; left in place, they
    // would give the next test sensors it never asked for.
    void TearDown() override { EMU_RxClearAll(); }

    // Only three packets in four open a window, so the callbacks grow by 4 / 3, with two more for
    // slack. Multiplying first keeps the integer division exact: 7 windows give 7 * 3 * 4 / 3 + 2
    // = 30. A failed ASSERT leaves only this helper, not the test that called it.
    void run_windows(int n) { ASSERT_TRUE(h.run_callbacks(n * CALLBACKS_PER_WINDOW * 4 / 3 + 2)); }

    // What the chip answered to reads of `reg` since the last clear.
    std::vector<u8> reads_of(u8 reg) const {
        // Answers of several reads are joined in bus order into one list, so a caller sees the
        // bytes but not where one read ended. Writes to the same register are skipped.
        std::vector<u8> v;
        for (const CyrfAccess &a : cyrf_accesses(h.frames()))
            if (!a.write && a.reg == reg) v.insert(v.end(), a.data.begin(), a.data.end());
        return v;
    }
};

struct DevoCase {
    const char *name;
    int idx;
    s32 set;
    s32 read; // what the record reads after the trip over the air
};

// The record's reading of every index the receiver sends, and the rounding of the link.
const DevoCase devo_cases[] = {
    {"Volt1", TELEM_DEVO_VOLT1, 50, 50},
    {"Volt3", TELEM_DEVO_VOLT3, 255, 255},
    {"Temp2", TELEM_DEVO_TEMP2, 45, 45},
    {"Rpm1InStepsOf120", TELEM_DEVO_RPM1, 1250, 1200},
    {"Rpm2", TELEM_DEVO_RPM2, 30600, 30600},
    {"LatitudeSouth", TELEM_GPS_LAT, -48123456, -48123456},
    {"LongitudeEastInSixths", TELEM_GPS_LONG, 51234567, 51234564},
    {"LongitudeWest", TELEM_GPS_LONG, -7200000, -7200000},
    {"Altitude", TELEM_GPS_ALT, 12500, 12500},
    {"AltitudeTooLongLosesDecimals", TELEM_GPS_ALT, 1234567, 1234560},
    {"Speed", TELEM_GPS_SPEED, 12345, 12345},
    {"Time", TELEM_GPS_TIME, (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30,
     (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30},
};

class DevoValue : public DevoReceiver, public ::testing::WithParamInterface<DevoCase> {};

// Expected readings carry the rounding of the frames. RPM goes in steps of 120, so 1250 reads as
// 10 * 120 = 1200. Longitude keeps multiples of 6, rounded down: 51234567 / 6 is 8539094.5, and
// 8539094 * 6 = 51234564. An altitude too long for its field loses its last digit, 1234567
// becoming 1234560.
TEST_P(DevoValue, ArrivesInTheRecordAsRead) {
    const DevoCase &c = GetParam();
    // A transmitter ID makes the chip ID, and so the whitening, something other than zeros.
    for (u32 txid : {0u, 0x12345678u}) {
        SCOPED_TRACE(txid);
        Transmitter.txid = txid;
        // Wiped for each ID, so the second round cannot pass on the value and the updated mark
        // left by the first.
        memset(&Telemetry, 0, sizeof Telemetry);
        h.start();
        ASSERT_EQ(EMU_RxSetValue(c.idx, c.set), 1);
        run_windows(DEVO_WINDOWS_FOR_ALL_TYPES);
        EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.read);
        EXPECT_TRUE(TELEMETRY_IsUpdated(c.idx));
        EMU_RxClearAll();
    }
    // TearDown clears only the receiver, so the shared transmitter ID is put back here for later
    // tests.
    Transmitter.txid = 0;
}

INSTANTIATE_TEST_SUITE_P(Values, DevoValue, ::testing::ValuesIn(devo_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A value that is not set can be absent in two ways: TEMP2 still goes out, as a marker for no
// sensor, while the voltages get no frame at all. Neither may show as updated.
TEST_F(DevoReceiver, TemperaturesNotSetAreNotMarked) {
    h.start();
    ASSERT_TRUE(EMU_RxSetNamed("TEMP1", 45));
    run_windows(DEVO_WINDOWS_FOR_ALL_TYPES);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_TEMP1), 45);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP1));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_TEMP2)) << "no sensor: sent as 0xFF";
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1)) << "no voltage frame without a voltage set";
}

TEST_F(DevoReceiver, NothingSetLeavesTheEchoAndTheDesktopFrame) {
    h.start();
    // Drops the bus frames logged by the start, so the reads below belong to the three windows
    // alone.
    h.clear();
    run_windows(3);
    std::vector<u8> status = reads_of(CYRF_07_RX_IRQ_STATUS);
    ASSERT_FALSE(status.empty());
    for (u8 s : status)
        EXPECT_EQ(s, 0) << "the echo of the byte clocked out";
    EXPECT_TRUE(reads_of(CYRF_21_RX_BUFFER).empty());
    EXPECT_EQ(Telemetry.updated[0], 0xFFu) << "the made-up frame still stands in";
}

TEST_F(DevoReceiver, LinkOffIsSilenceAndTheValuesGoStale) {
    h.start();
    ASSERT_TRUE(EMU_RxSetValue(TELEM_DEVO_VOLT1, 50));
    run_windows(2);
    ASSERT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1));
    EMU_RxSetLink(0);
    EXPECT_FALSE(EMU_RxLinkOn());
    // Only the marks are wiped, not the values: the checks below need the marks to stay clear and
    // the 50 to stay in the record.
    memset((void *)Telemetry.updated, 0, sizeof Telemetry.updated);
    h.clear();
    run_windows(3);
    for (u8 s : reads_of(CYRF_07_RX_IRQ_STATUS))
        EXPECT_EQ(s, 0);
    EXPECT_EQ(Telemetry.updated[0], 0u) << "neither the receiver nor the made-up frame is heard";
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_VOLT1), 50) << "the last value stays";
    // Switching the link off does not forget what was set, so Volt1 comes back without being set
    // again.
    EMU_RxSetLink(1);
    run_windows(2);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DEVO_VOLT1)) << "back with the link";
}

TEST_F(DevoReceiver, ApiKnowsTheFamilysIndicesAndNames) {
    h.start();
    ASSERT_EQ(EMU_RxFamily(), TELEM_DEVO);
    int idx[32];
    int n = EMU_RxIndices(idx, 32);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(idx[0], TELEM_DEVO_VOLT1);
    EXPECT_EQ(idx[n - 1], TELEM_GPS_TIME);
    EXPECT_EQ(EMU_RxIndices(idx, 2), 14) << "the count, whatever fits";

    // Refusals come in three kinds: a real telemetry index this family does not send, numbers
    // outside the index range at both ends, and a name this family does not have. Names are not
    // tied to capitals, as rpm2 shows.
    EXPECT_EQ(EMU_RxSetValue(TELEM_GPS_SATCOUNT, 5), 0) << "a DEVO receiver sends no satellite count";
    EXPECT_EQ(EMU_RxSetValue(0, 5), 0);
    EXPECT_EQ(EMU_RxSetValue(TELEM_GPS_HEADING + 1, 5), 0);
    EXPECT_EQ(EMU_RxSetNamed("RSSI", 5), 0);
    EXPECT_EQ(EMU_RxSetNamed("rpm2", 600), 1);
    s32 v = 0;
    ASSERT_EQ(EMU_RxGetValue(TELEM_DEVO_RPM2, &v), 1);
    EXPECT_EQ(v, 600);
    EMU_RxClearValue(TELEM_DEVO_RPM2);
    // Returning 0 after the clear tells an unset value apart from one set to 0.
    EXPECT_EQ(EMU_RxGetValue(TELEM_DEVO_RPM2, &v), 0);
}

struct Afhds2aCase {
    const char *name;
    bool volt, rssi; // which of the two are set
};

class Afhds2aReceiver : public ::testing::TestWithParam<Afhds2aCase> {
  protected:
    ProtocolHarness h{PROTOCOL_AFHDS2A};
    void TearDown() override { EMU_RxClearAll(); }
};

// Each alone and both: a frame must never look like the receiver's request for settings.
TEST_P(Afhds2aReceiver, SensorFrameReachesTheRecord) {
    const Afhds2aCase &c = GetParam();
    h.start();
    ASSERT_EQ(EMU_RxFamily(), TELEM_FRSKY);
    // The short circuit sets the value only when the case asks for it; otherwise the assertion
    // passes without calling the receiver.
    ASSERT_TRUE(!c.volt || EMU_RxSetNamed("Volt1", 512));
    ASSERT_TRUE(!c.rssi || EMU_RxSetNamed("rssi", -60));
    ASSERT_TRUE(h.run_callbacks(6));
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1) != 0, c.volt);
    EXPECT_EQ(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI) != 0, c.rssi);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt ? 512 : 0);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi ? -60 : 0);
}

INSTANTIATE_TEST_SUITE_P(Values, Afhds2aReceiver,
                         ::testing::Values(Afhds2aCase{"VoltOnly", true, false},
                                           Afhds2aCase{"RssiOnly", false, true},
                                           Afhds2aCase{"Both", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Receiver, Afhds2aLinkOffSendsNothing) {
    ProtocolHarness h(PROTOCOL_AFHDS2A);
    h.start();
    // A value is set first, so it is the link and not an idle receiver that keeps the record
    // quiet.
    ASSERT_TRUE(EMU_RxSetValue(TELEM_FRSKY_VOLT1, 512));
    EMU_RxSetLink(0);
    ASSERT_TRUE(h.run_callbacks(6));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_VOLT1));
    EMU_RxClearAll();
}

struct DsmCase {
    const char *name;
    int idx;
    s32 set, read;
};

// Where set and read differ, the frame's own unit shows. RPM travels as the time of one turn:
// 65500 reads as 65502, which is 60000000 / 916 rounded down. ESC speed goes in tens, so 12345
// reads as 12350; ESC Volt2 goes in fives, so 1234 reads as 1235. GPS altitude keeps steps of 100,
// 1234567 becoming 1234600, and longitude steps of 6, as -400000002 = 6 * -66666667. An alarm flag
// set to 1 comes back as 4, its bit in the frame.
const DsmCase dsm_cases[] = {
    {"RxVolts", TELEM_DSM_FLOG_VOLT1, 500, 500},
    {"Holds", TELEM_DSM_FLOG_HOLDS, 3, 3},
    {"NegativeAmps", TELEM_DSM_AMPS1, -100, -100},
    {"AltitudeMax", TELEM_DSM_ALTITUDE_MAX, 1234, 1234},
    {"GforceZmin", TELEM_DSM_GFORCE_ZMIN, -2500, -2500},
    {"RxCapVoltLittleEndian", TELEM_DSM_RXPCAP_VOLT, 1100, 1100},
    {"ClimbRate6", TELEM_DSM_VARIO_CLIMBRATE6, 250, 250},
    {"PboxCapacity2", TELEM_DSM_PBOX_CAPACITY2, 3000, 3000},
    {"PboxAlarmFlagReadsAsItsBit", TELEM_DSM_PBOX_ALARMC1, 1, 4},
    {"Rpm", TELEM_DSM_FLOG_RPM1, 1200, 1200},
    {"RpmSlowestTurn", TELEM_DSM_FLOG_RPM1, 915, 915},
    {"RpmToTheNearestTurnTime", TELEM_DSM_FLOG_RPM1, 65500, 65502},
    {"RpmZeroIsNoReading", TELEM_DSM_FLOG_RPM1, 0, 0},
    {"BatteryVolts", TELEM_DSM_FLOG_VOLT2, 1260, 1260},
    {"TempThroughFahrenheit", TELEM_DSM_FLOG_TEMP1, 25, 25},
    {"TempBelowZero", TELEM_DSM_FLOG_TEMP1, -10, -10},
    {"TempColdest", TELEM_DSM_FLOG_TEMP1, -17, -17},
    {"GpsLatitudeNorth", TELEM_GPS_LAT, 48123456, 48123456},
    {"GpsLongitudeWestBeyond100Degrees", TELEM_GPS_LONG, -400000000, -400000002},
    {"GpsAltitudeInDecimetresWithTopDigits", TELEM_GPS_ALT, 1234567, 1234600},
    {"GpsAltitudeBelowSeaLevel", TELEM_GPS_ALT, -5000, -5000},
    {"GpsSpeedInTenthsOfAKnot", TELEM_GPS_SPEED, 12345, 12346},
    {"GpsTime", TELEM_GPS_TIME, (21 << 12) | (45 << 6) | 30, (21 << 12) | (45 << 6) | 30},
    {"GpsSatellites", TELEM_GPS_SATCOUNT, 9, 9},
    {"GpsHeading", TELEM_GPS_HEADING, 2705, 2705},
    {"JetcatStatus", TELEM_DSM_JETCAT_STATUS, 11, 11},
    {"JetcatThrottleTopNibbleBeyond9", TELEM_DSM_JETCAT_THROTTLE, 159, 159},
    {"JetcatPackVolts", TELEM_DSM_JETCAT_PACKVOLT, 1234, 1234},
    {"JetcatPumpVolts", TELEM_DSM_JETCAT_PUMPVOLT, 567, 567},
    {"JetcatRpmThreeDigits", TELEM_DSM_JETCAT_RPM, 850, 850},
    {"JetcatExhaustTemp", TELEM_DSM_JETCAT_TEMPEGT, 650, 650},
    {"JetcatOffCondition", TELEM_DSM_JETCAT_OFFCOND, 8, 8},
    {"EscRpmInTens", TELEM_DSM_ESC_RPM, 12345, 12350},
    {"EscVolts", TELEM_DSM_ESC_VOLT1, 2210, 2210},
    {"EscTemp2", TELEM_DSM_ESC_TEMP2, 456, 456},
    {"EscAmps1", TELEM_DSM_ESC_AMPS1, 3456, 3456},
    {"EscAmps2Byte", TELEM_DSM_ESC_AMPS2, 200, 200},
    {"EscVolt2InFives", TELEM_DSM_ESC_VOLT2, 1234, 1235},
    {"EscThrottleInFives", TELEM_DSM_ESC_THROTTLE, 500, 500},
    {"EscOutput", TELEM_DSM_ESC_OUTPUT, 1270, 1270},
};

// Also serves the TEST_F tests below, which have no parameter, so nothing in the fixture may call
// GetParam().
class DsmValue : public ::testing::TestWithParam<DsmCase> {
  protected:
    ProtocolHarness h{PROTOCOL_DSMX};
    void TearDown() override { EMU_RxClearAll(); }
};

TEST_P(DsmValue, ArrivesInTheRecordAsRead) {
    const DsmCase &c = GetParam();
    Model.num_channels = 6;
    Model.proto_opts[0] = 1; // telemetry on
    h.start();
    ASSERT_EQ(EMU_RxFamily(), TELEM_DSM);
    ASSERT_EQ(EMU_RxSetValue(c.idx, c.set), 1);
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.read);
    EXPECT_TRUE(TELEMETRY_IsUpdated(c.idx));
}

INSTANTIATE_TEST_SUITE_P(Values, DsmValue, ::testing::ValuesIn(dsm_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The flight log's counters go as 0 until set, so the transmitter's filter, which drops frames
// whose counters jump, keeps taking them.
TEST_F(DsmValue, FlightLogCountsFromZeroAndPassesTheFilter) {
    Model.num_channels = 6;
    Model.proto_opts[0] = 1;
    Model.proto_opts[3] = 1; // F.Log filter on
    h.start();
    ASSERT_TRUE(EMU_RxSetNamed("RxV", 500));
    ASSERT_TRUE(h.run_callbacks(40));
    // The first run could mark the values from its earliest frame. Wiping the marks makes the
    // second run prove that frames pass when the filter has earlier ones to compare with.
    memset((void *)Telemetry.updated, 0, sizeof Telemetry.updated);
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT1)) << "later frames pass too";
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_HOLDS));
    // Holds was never set, yet it is marked and reads 0: the counters go out with the log, whereas
    // RPM has a frame of its own that is sent only once an RPM is set.
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_HOLDS), 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_RPM1)) << "no RPM frame without one set";
}

// Link loss both ways: the receiver misses the transmitter's frames and counts them in its
// flight log, with a hold for a long loss; once the link is back the model's alarm on Holds
// sounds (while the link is down every value goes stale, which keeps an alarm quiet).
TEST_F(DsmValue, LinkLossCountsInTheFlightLogAndRaisesTheHoldsAlarm) {
    Model.num_channels = 6;
    Model.proto_opts[0] = 1;
    Model.proto_opts[3] = 1; // F.Log filter on: the jump in lost frames comes with a hold
    Model.telem_alarm[0] = TELEM_DSM_FLOG_HOLDS;
    Model.telem_alarm_val[0] = 0; // above 0
    // A failed ASSERT returns from the test at once; a destructor still runs then, so no alarm is
    // left active for later tests.
    struct Quiet {
        ~Quiet() {
            for (int i = 0; i < NUM_TELEM_ALARMS; i++)
                TELEMETRY_ResetAlarm(i);
        }
    } quiet_afterwards;
    auto alarm_sounds = [&] {
        for (int i = 0; i < 12; i++) {
            h.advance(100);
            TELEMETRY_Alarm();
        }
        return TELEMETRY_HasAlarm(TELEM_DSM_FLOG_HOLDS) != 0;
    };
    h.start();
    ASSERT_TRUE(EMU_RxSetNamed("RxV", 500));
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_FALSE(alarm_sounds());
    EMU_RxSetLink(0);
    ASSERT_TRUE(h.run_callbacks(20)); // a short loss: frames lost, no hold
    EMU_RxSetLink(1);
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_HOLDS), 0);
    s32 lost = TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS);
    // Some frames must be counted as lost, but fewer than 45, the same margin the long loss below
    // has to reach. That keeps the two outages on either side of a hold.
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, 45);
    EXPECT_FALSE(alarm_sounds());

    EMU_RxSetLink(0);
    // Ten times the short loss, long enough for a hold. The whole outage adds one hold, not one
    // per lost frame, while the lost frames themselves go up by at least 45.
    ASSERT_TRUE(h.run_callbacks(200));
    EMU_RxSetLink(1);
    // The receiver counts during the outage, but its log reaches the record only over a working
    // link, so the totals are read after frames flow again.
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_HOLDS), 1);
    EXPECT_GE(TELEMETRY_GetValue(TELEM_DSM_FLOG_FRAMELOSS), lost + 45);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_VOLT1), 500) << "the log goes on with the values set";
    EXPECT_TRUE(alarm_sounds());
}

class FrskyHubReceiver : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_FRSKY2WAY};
    void SetUp() override { Model.proto_opts[3] = 100; } // AD2GAIN
    void TearDown() override { EMU_RxClearAll(); }
};

// Every value at once: the hub records run on over many frames of ten bytes each.
TEST_F(FrskyHubReceiver, EveryValueArrivesAsRead) {
    // Readings follow the hub's units. VOLT1 in steps of 5.2 lands on step 97, 504.4, read as 504.
    // VOLTA set to 1110 comes back as 58 * 2100 / 110 = 1107. GPS altitude has its last digit
    // dropped, -12345 becoming -12340. Longitude rounds to the nearest 6 here, 8539095 * 6 =
    // 51234570, where the DEVO link rounds down to 51234564.
    const struct {
        int idx;
        s32 set, read;
    } cases[] = {
        {TELEM_FRSKY_RSSI, 80, 80},
        {TELEM_FRSKY_VOLT1, 500, 504}, // steps of 5.2
        {TELEM_FRSKY_VOLT2, 264, 264},
        {TELEM_FRSKY_LQI, 100, 100},
        {TELEM_FRSKY_LRSSI, -20, -20},
        {TELEM_FRSKY_TEMP1, -5, -5},
        {TELEM_FRSKY_RPM, 24157, 24157}, // 0x5E5D: both bytes escaped
        {TELEM_FRSKY_FUEL, 75, 75},
        {TELEM_FRSKY_TEMP2, 40, 40},
        {TELEM_FRSKY_CELL3, 410, 410},
        {TELEM_FRSKY_CELL1, 395, 395},
        {TELEM_FRSKY_CELL2, 400, 400},
        {TELEM_FRSKY_CURRENT, 123, 123},
        {TELEM_FRSKY_VARIO, -150, -150},
        {TELEM_FRSKY_VOLT3, 1234, 1234},
        {TELEM_FRSKY_VOLTA, 1110, 1107}, // tenths of a volt, read as n x 2100 / 110
        {TELEM_FRSKY_ALTITUDE, -5, -5},  // below ground, one digit of centimetres
        {TELEM_GPS_ALT, -12345, -12340},
        {TELEM_GPS_SPEED, 12345, 12346}, // hundredths of a knot
        {TELEM_GPS_LAT, -48123456, -48123456},
        {TELEM_GPS_LONG, 51234567, 51234570}, // sixths, rounded
        {TELEM_GPS_TIME, (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30,
         (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30},
    };
    h.start();
    ASSERT_EQ(EMU_RxFamily(), TELEM_FRSKY);
    for (const auto &c : cases)
        ASSERT_EQ(EMU_RxSetValue(c.idx, c.set), 1) << c.idx;
    ASSERT_TRUE(h.run_callbacks(5 * 60));
    for (const auto &c : cases) {
        EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.read) << "index " << c.idx;
        EXPECT_TRUE(TELEMETRY_IsUpdated(c.idx)) << "index " << c.idx;
    }
    // Neither of these is set above: the smallest of 395, 400 and 410 is 395, and their sum is
    // 1205.
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_MIN_CELL), 395) << "the hub's own sums follow";
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALL_CELL), 395 + 400 + 410);
}

// The transmitter takes the first altitude after its start as the ground: a restart of the
// protocol hears the vario's ground again before the altitude.
TEST_F(FrskyHubReceiver, AltitudeCountsFromTheGroundAfterARestart) {
    h.start();
    ASSERT_TRUE(EMU_RxSetValue(TELEM_FRSKY_ALTITUDE, 1234));
    ASSERT_TRUE(h.run_callbacks(5 * 10));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 1234);
    h.start();
    // The receiver still holds 1234, but the record is empty, so the reading has to come over the
    // air again. Sent without its ground first, 1234 would itself be taken as the ground and read
    // as 0.
    memset(&Telemetry, 0, sizeof Telemetry);
    ASSERT_TRUE(h.run_callbacks(5 * 10));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 1234);
}

// The desktop build's test telemetry stands in until a receiver is heard, and its altitude
// becomes the transmitter's ground: the vario learns it and the record shows the value set.
TEST(Receiver, FrskyAltitudeSetAfterTheTestTelemetryGaveAGround) {
    for (Protocols p : {PROTOCOL_FRSKY2WAY, PROTOCOL_FRSKYX}) {
        SCOPED_TRACE(p);
        ProtocolHarness h(p);
        h.start();
        // Nothing is set yet, so the test telemetry fills the record and its altitude is taken as
        // the ground; the altitudes the receiver sends afterwards have to allow for that.
        ASSERT_TRUE(h.run_callbacks(5 * 40));
        ASSERT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_ALTITUDE)) << "the test telemetry gave an altitude";
        ASSERT_TRUE(EMU_RxSetValue(TELEM_FRSKY_ALTITUDE, 1234));
        ASSERT_TRUE(h.run_callbacks(5 * 20));
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 1234);
        // A second, negative value shows that the ground is kept and not learnt anew from the
        // value before: counted from 1234, it would read -1539.
        ASSERT_TRUE(EMU_RxSetValue(TELEM_FRSKY_ALTITUDE, -305));
        ASSERT_TRUE(h.run_callbacks(5 * 20));
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), -305);
        EMU_RxClearAll();
    }
}

TEST_F(FrskyHubReceiver, TensOfMillivoltsForVolt3) {
    h.start();
    ASSERT_TRUE(EMU_RxSetValue(TELEM_FRSKY_VOLT3, 1230));
    ASSERT_TRUE(h.run_callbacks(5 * 4));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT3), 1230);
}

class FrskySportReceiver : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_FRSKYX};
    // The gain is option 1 here and option 3 in the hub protocol, so the two fixtures cannot share
    // this line.
    void SetUp() override { Model.proto_opts[1] = 100; } // AD2GAIN
    void TearDown() override { EMU_RxClearAll(); }
};

// Every value at once: the sensor packets run on over frames of six bytes each, and the
// analogue input and the signal strength take turns in their byte.
TEST_F(FrskySportReceiver, EveryValueArrivesAsRead) {
    // Unlike the hub, this link returns VOLTA unchanged and rounds longitude down, 51234567 to
    // 51234564. TEMP2 and FUEL are chosen so that their bytes need escaping, and they must come
    // through whole.
    const struct {
        int idx;
        s32 set, read;
    } cases[] = {
        {TELEM_FRSKY_RSSI, 90, 90},
        {TELEM_FRSKY_VOLT1, 50, 50},
        {TELEM_FRSKY_LQI, 100, 100},
        {TELEM_FRSKY_LRSSI, -20, -20},
        {TELEM_FRSKY_VOLT2, 264, 264},
        {TELEM_FRSKY_VOLT3, 330, 330},
        {TELEM_FRSKY_VOLTA, 1110, 1110},
        {TELEM_FRSKY_TEMP1, -5, -5},
        {TELEM_FRSKY_TEMP2, 126, 126}, // 0x7E: escaped
        {TELEM_FRSKY_RPM, 3000, 3000},
        {TELEM_FRSKY_CELL1, 395, 395},
        {TELEM_FRSKY_CELL2, 400, 400},
        {TELEM_FRSKY_CELL3, 410, 410},
        {TELEM_FRSKY_FUEL, 125, 125}, // 0x7D: escaped
        {TELEM_FRSKY_CURRENT, 123, 123},
        {TELEM_FRSKY_VARIO, -150, -150},
        {TELEM_GPS_LAT, -48123456, -48123456},
        {TELEM_GPS_LONG, 51234567, 51234564},
        {TELEM_GPS_ALT, 12500, 12500},
        {TELEM_GPS_SPEED, 12345, 12345},
        {TELEM_FRSKY_ALTITUDE, -150, -150}, // from a ground of 0
        {TELEM_GPS_TIME, (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30,
         (26 << 26) | (12 << 22) | (25 << 17) | (21 << 12) | (45 << 6) | 30},
    };
    h.start();
    ASSERT_EQ(EMU_RxFamily(), TELEM_FRSKY);
    for (const auto &c : cases)
        ASSERT_EQ(EMU_RxSetValue(c.idx, c.set), 1) << c.idx;
    ASSERT_TRUE(h.run_callbacks(4 * 160));
    for (const auto &c : cases) {
        EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.read) << "index " << c.idx;
        EXPECT_TRUE(TELEMETRY_IsUpdated(c.idx)) << "index " << c.idx;
    }
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_MIN_CELL), 395);
}

TEST_F(FrskySportReceiver, NothingSetReadsNoFifo) {
    h.start();
    h.clear();
    ASSERT_TRUE(h.run_callbacks(4 * 3));
    // A read of the CC2500 FIFO would begin with 0xFF on the bus, so no frame may; the start's own
    // traffic was cleared above.
    for (const BusFrame &f : h.frames())
        ASSERT_FALSE(f.module == CC2500 && !f.out.empty() && f.out[0] == 0xFF) << "a FIFO read";
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI)) << "the test telemetry still stands in";
}

struct RefusalCase {
    const char *name;
    Protocols protocol;
    int idx;
    s32 value;
    const char *why; // what the refusal says
};

// Values beyond what the receiver's frames hold are refused, saying what they hold.
const RefusalCase refusal_cases[] = {
    {"DevoVoltBeyondAByte", PROTOCOL_DEVO, TELEM_DEVO_VOLT2, 256, "Volt2: its frame carries 0.0 to 25.5"},
    {"DevoAltitudeHasNoSign", PROTOCOL_DEVO, TELEM_GPS_ALT, -1000, "carries 0.000 to"},
    {"DsmRpmSlowerThanTheLongestTurn", PROTOCOL_DSMX, TELEM_DSM_FLOG_RPM1, 914, "carries 915 to 300000"},
    {"DsmGpsTimeHasNoDate", PROTOCOL_DSM2, TELEM_GPS_TIME, (26 << 26) | (1 << 22) | (1 << 17),
     "without a date"},
    {"DsmJetcatRpmThreeDigits", PROTOCOL_DSMX, TELEM_DSM_JETCAT_RPM, 1600, "carries 0 to 1599"},
    {"FrskyxVolt1SevenBits", PROTOCOL_FRSKYX, TELEM_FRSKY_VOLT1, 1280, "carries 0.00 to 12.70"},
    {"Afhds2aRssiNegative", PROTOCOL_AFHDS2A, TELEM_FRSKY_RSSI, 5, "carries -255 to 0"},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {
    void TearDown() override { EMU_RxClearAll(); }
};

TEST_P(Refusal, SaysWhatTheFrameHolds) {
    const RefusalCase &c = GetParam();
    // The protocol is chosen but not started: the limits depend on the kind of receiver and not on
    // a running link.
    ProtocolHarness h(c.protocol);
    const char *why = EMU_RxRefusal(c.idx, c.value);
    // Checked before the next line, since building a std::string from a null pointer is undefined.
    ASSERT_TRUE(why);
    EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    EXPECT_EQ(EMU_RxSetValue(c.idx, c.value), 0);
    s32 v;
    // A refused value is neither clamped nor kept: the index still counts as unset.
    EXPECT_EQ(EMU_RxGetValue(c.idx, &v), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, Refusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct TypedCase {
    const char *name;
    int family, idx;
    const char *text;
    s32 value;      // in record units
    const char *as; // how it is written back
};

// Values typed as the telemetry pages show them, and written back in the same form.
const TypedCase typed_cases[] = {
    {"DevoVoltTenths", TELEM_DEVO, TELEM_DEVO_VOLT1, "5.0", 50, "5.0"},
    {"DevoVoltWholeWithUnit", TELEM_DEVO, TELEM_DEVO_VOLT2, "12V", 120, "12.0"},
    {"DevoTempOffsetBy20", TELEM_DEVO, TELEM_DEVO_TEMP1, "25", 45, "25"},
    {"FrskyVoltHundredths", TELEM_FRSKY, TELEM_FRSKY_VOLT2, "12.34", 1234, "12.34"},
    {"FrskyAltitudeNegative", TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, "-0.5", -50, "-0.50"},
    {"FrskyTempNegative", TELEM_FRSKY, TELEM_FRSKY_TEMP1, "-5C", -5, "-5"},
    {"DsmAmpsScaled", TELEM_DSM, TELEM_DSM_AMPS1, "19.6", 100, "19.6"},
    {"DsmAlarmFlag", TELEM_DSM, TELEM_DSM_PBOX_ALARMV1, "on", 1, "On"},
    {"DsmStatusCode", TELEM_DSM, TELEM_DSM_JETCAT_STATUS, "11", 11, "11"},
    {"DsmClimbTenths", TELEM_DSM, TELEM_DSM_VARIO_CLIMBRATE1, "2.5", 25, "2.5"},
    {"LatitudeSouth", TELEM_DEVO, TELEM_GPS_LAT, "-13.3676267", -48123456, "-13.3676267"},
    {"LongitudeEast", TELEM_DSM, TELEM_GPS_LONG, "111.1111111", 400000000, "111.1111111"},
    {"GpsAltitudeMetres", TELEM_FRSKY, TELEM_GPS_ALT, "-12.5", -12500, "-12.500"},
    {"SpeedKmh", TELEM_FRSKY, TELEM_GPS_SPEED, "44.442", 12345, "44.442"},
    {"TimeOfDay", TELEM_DSM, TELEM_GPS_TIME, "21:45:30", (21 << 12) | (45 << 6) | 30, "21:45:30"},
    {"TimeAndDate", TELEM_FRSKY, TELEM_GPS_TIME, "7:05:09 2026-12-25",
     (26 << 26) | (12 << 22) | (25 << 17) | (7 << 12) | (5 << 6) | 9, "07:05:09 2026-12-25"},
    {"Heading", TELEM_DSM, TELEM_GPS_HEADING, "270.5", 2705, "270.5"},
};

class Typed : public ::testing::TestWithParam<TypedCase> {};

// Text is scaled to record units and back. Angles are degrees times 3600000: 111.1111111 gives
// 399999999.96, rounded to 400000000. Speeds are km/h: 44.442 / 3.6 = 12.345, stored as 12345. A
// DEVO temperature of 25 is stored as 45, 20 higher. Time is packed as year - 2000, month, day,
// hour, minute and second at bits 26, 22, 17, 12, 6 and 0. Looser input such as 12V or 7:05:09
// comes back in the fixed form, 12.0 or 07:05:09.
TEST_P(Typed, ReadsAsShownAndWritesBack) {
    const TypedCase &c = GetParam();
    s32 v = 0;
    ASSERT_EQ(EMU_RxParseValue(c.family, c.idx, c.text, &v), 1);
    EXPECT_EQ(v, c.value);
    char out[48];
    EXPECT_STREQ(EMU_RxFormatValue(c.family, c.idx, v, out, sizeof out), c.as);
}

INSTANTIATE_TEST_SUITE_P(Values, Typed, ::testing::ValuesIn(typed_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The parametrised tests above run as Values/Typed, so a plain TEST may use the suite name Typed
// without that fixture.
TEST(Typed, MalformedTextsAreRefused) {
    // Limits come from the index as well as the text: latitude stops at 90, so 91 fails, and
    // longitude has seven decimals, so eight fail. The hour may have one digit, as in 7:05:09
    // above, but the minute may not.
    const struct {
        int family, idx;
        const char *text;
    } bad[] = {
        {TELEM_DEVO, TELEM_DEVO_VOLT1, "5.05"}, // more decimals than shown
        {TELEM_DEVO, TELEM_DEVO_VOLT1, "5,0"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, ""},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, "5.0A"}, // another unit
        {TELEM_FRSKY, TELEM_FRSKY_RPM, "1e3"},
        {TELEM_DSM, TELEM_DSM_PBOX_ALARMC1, "yes"},
        {TELEM_DEVO, TELEM_GPS_LAT, "91"},
        {TELEM_DEVO, TELEM_GPS_LONG, "12.12345678"},
        {TELEM_DEVO, TELEM_GPS_TIME, "24:00:00"},
        {TELEM_DEVO, TELEM_GPS_TIME, "12:3:00"},
        {TELEM_DEVO, TELEM_GPS_TIME, "12:30:00 1999-01-01"},
        {TELEM_DEVO, TELEM_GPS_TIME, "12:30:00 2026-13-01"},
        {TELEM_FRSKY, TELEM_GPS_SPEED, "-1"},
        {TELEM_DEVO, TELEM_FRSKY_RSSI + 20, "1"}, // DEVO has no 21
    };
    for (const auto &b : bad) {
        // Doubles as a sentinel: a refused text must leave the caller's value alone.
        s32 v = 12345;
        EXPECT_EQ(EMU_RxParseValue(b.family, b.idx, b.text, &v), 0)
            << b.family << "/" << b.idx << " " << b.text;
        EXPECT_EQ(v, 12345);
    }
}

// With no receiver simulated for the protocol, the family is -1, the index list is empty and
// setting a value is refused, even for an index another family sends.
TEST(Receiver, OtherProtocolsAreLeftToTheEcho) {
    ProtocolHarness h(PROTOCOL_HUBSAN);
    int idx[8];
    EXPECT_EQ(EMU_RxIndices(idx, 8), 0);
    EXPECT_EQ(EMU_RxFamily(), -1);
    EXPECT_EQ(EMU_RxSetValue(TELEM_FRSKY_VOLT1, 500), 0);
}
} // namespace
