// Telemetry values: reading, names, formats and units of each family, freshness, and the six
// alarms with their muting baseline.
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"
#include "target/common/emu/sim/sim.h"
#include "telemetry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Starts each test from a zeroed record and model, which also selects DEVO, the family whose bits
// in `capabilities` are 0; tests that set no family rely on that. The helpers return std::string
// so that EXPECT_EQ compares the text and not the address of a buffer.
class Telem : public ::testing::Test {
  protected:
    void SetUp() override {
        memset(&Telemetry, 0, sizeof Telemetry);
        memset(&Model, 0, sizeof Model);
        Transmitter.telem = 0;
        // Clears what an alarm remembers between checks, such as the baseline left by muting, so
        // that a mute in one test cannot silence an alarm in the next.
        for (int i = 0; i < NUM_TELEM_ALARMS; i++)
            TELEMETRY_ResetAlarm(i);
    }
    // Formats the value held in the record, while str_of formats a value passed in and needs
    // nothing stored.
    std::string str(int idx) {
        char b[TELEM_STR_LEN];
        return TELEMETRY_GetValueStr(b, idx);
    }
    std::string str_of(int idx, s32 value) {
        char b[TELEM_STR_LEN];
        return TELEMETRY_GetValueStrByValue(b, idx, value);
    }
    std::string name(int idx) {
        char b[TELEM_STR_LEN];
        return TELEMETRY_Name(b, idx);
    }
    std::string short_name(int idx) {
        char b[TELEM_STR_LEN];
        return TELEMETRY_ShortName(b, idx);
    }
};

// GPS time packed as the protocols store it.
u32 gps_time(u32 year, u32 month, u32 day, u32 h, u32 m, u32 s) {
    // The fields are not masked, so one out of range would spill into its neighbour. 2000-01-02
    // 5:06:07 packs to 4194304 + 262144 + 20480 + 384 + 7 = 4477319. Years from 2032 on set bit
    // 31, which makes the value negative once cast to s32.
    return (year - 2000) << 26 | month << 22 | day << 17 | h << 12 | m << 6 | s;
}
} // namespace

TEST_F(Telem, NumberFormats) {
    struct Case {
        int family, idx;
        s32 value;
        // Goes into Transmitter.telem as it is: 0 selects metres and Celsius, and the TELEMUNIT
        // flags switch to feet or Fahrenheit.
        u8 units;
        const char *text;
    } cases[] = {
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 1234, 0, "12.3V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 5, 0, "0.05V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 12345, 0, "123V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, 0, 0, "0V"},
        {TELEM_FRSKY, TELEM_FRSKY_VOLT2, -5, 0, "-0.05V"},
        {TELEM_FRSKY, TELEM_FRSKY_CURRENT, 123, 0, "12.3A"},
        {TELEM_FRSKY, TELEM_FRSKY_CURRENT, 1234, 0, "123A"},
        {TELEM_FRSKY, TELEM_FRSKY_CURRENT, 5, 0, "0.5A"},
        {TELEM_FRSKY, TELEM_FRSKY_RSSI, 42, 0, "42d"},
        {TELEM_FRSKY, TELEM_FRSKY_LQI, -42, 0, "-42"},
        {TELEM_FRSKY, TELEM_FRSKY_FUEL, 80, 0, "80%"},
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 12345, 0, "123m"},
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 1234, TELEMUNIT_FEET, "40.4'"},
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 0, TELEMUNIT_FEET, "0'"},
        {TELEM_FRSKY, TELEM_FRSKY_TEMP1, 25, TELEMUNIT_FAREN, "77F"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, 0, "25C"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 45, TELEMUNIT_FAREN, "77F"},
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 0, 0, "0C"},
        {TELEM_DEVO, TELEM_DEVO_VOLT1, 123, 0, "12.3V"},
        {TELEM_DEVO, TELEM_DEVO_RPM1, 1200, 0, "1200"},
        {TELEM_DSM, TELEM_DSM_AMPS1, 100, 0, "19.6A"},
        {TELEM_DSM, TELEM_DSM_AMPS1, 32767, 0, "6448A"}, // 32767 * 196791 needs more than 32 bits
        {TELEM_DSM, TELEM_DSM_GFORCE_X, -150, 0, "-1.50g"},
        // Tenths of a degree convert with the offset in tenths too: 25.0 C is 77.0 F.
        {TELEM_DSM, TELEM_DSM_FPCAP_TEMP, 250, TELEMUNIT_FAREN, "77.0F"},
        {TELEM_DSM, TELEM_DSM_PBOX_ALARMV1, 1, 0, "On"},
        {TELEM_DSM, TELEM_DSM_PBOX_ALARMC2, 0, 0, "Off"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 11, 0, "RUN"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 16, 0, "AUTO OFF"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 26, 0, "MAX STATE"},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, 27, 0, ""},
        {TELEM_DSM, TELEM_DSM_JETCAT_STATUS, -3, 0, ""},
        {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 29, 0, "MAX OFF CONDITION"},
        {TELEM_DSM, TELEM_DSM_JETCAT_OFFCOND, 30, 0, ""},
        {TELEM_DEVO, 20, 5, 0, ""}, // no such DEVO value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "family " << c.family << " index " << c.idx << " value " << c.value);
        // The family has to be chosen before formatting, because the same index stands for a
        // different value, scale and unit in each family.
        TELEMETRY_SetType(c.family);
        Transmitter.telem = c.units;
        EXPECT_EQ(str_of(c.idx, c.value), c.text);
    }
}

// Only a 16-bit word of all ones (or all ones below its sign bit) means "no data"; wider readings
// whose low bits look like it are readings.
TEST_F(Telem, NoDataIsOnlyTheSixteenBitMarker) {
    struct Case {
        int family, idx;
        // `stored` is put into the record and `read` is what TELEMETRY_GetValue makes of it. A
        // marker reads as 0. For DSM altitude the low 16 bits are sign-extended first, so 0xFFFE
        // gives -2 and 0xFFFF gives -1, which is the marker.
        s32 stored, read;
    } cases[] = {
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, 0x17FFF, 0x17FFF}, // 983.03 m
        {TELEM_FRSKY, TELEM_FRSKY_ALTITUDE, -1, -1},           // -0.01 m
        {TELEM_FRSKY, TELEM_FRSKY_VARIO, -32769, -32769},      // low bits 0x7FFF
        {TELEM_FRSKY, TELEM_FRSKY_VOLT1, 0x7FFF, 0},
        {TELEM_FRSKY, TELEM_FRSKY_RPM, 0xFFFF, 0},
        {TELEM_DSM, TELEM_DSM_ESC_RPM, 0x2FFFF, 0x2FFFF},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 0xFFFF, 0}, // 16-bit, sign-extended: -1
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 0x7FFF, 0},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 0xFFFE, -2},
        {TELEM_DSM, TELEM_DSM_AIRSPEED, -1, -1}, // read as stored
        {TELEM_DEVO, TELEM_DEVO_TEMP1, 255, 0},  // the sensor's own "no reading"
    };
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.family);
        Telemetry.value[c.idx] = c.stored;
        EXPECT_EQ(TELEMETRY_GetValue(c.idx), c.read) << "family " << c.family << " index " << c.idx;
        // The families share one value array, so the slot is emptied before another family's row
        // reads from it.
        Telemetry.value[c.idx] = 0;
    }
    // Positions and altitudes from the GPS are 32-bit readings, whatever their low bits.
    struct {
        int idx;
        // GPS readings live in their own struct and not in value[], so each index is paired with
        // the field it must read.
        s32 *field;
    } gps[] = {{TELEM_GPS_LAT, &Telemetry.gps.latitude},
               {TELEM_GPS_LONG, &Telemetry.gps.longitude},
               {TELEM_GPS_ALT, &Telemetry.gps.altitude}};
    for (auto &g : gps) {
        // Each of these has low 16 bits of 0x7FFF or 0xFFFF, so a check on the low half alone
        // would wrongly turn them into 0.
        for (s32 v : {0x7FFF, 0x37FFF, -1, 0xFFFF}) {
            *g.field = v;
            EXPECT_EQ(TELEMETRY_GetValue(g.idx), v) << g.idx;
        }
        *g.field = 0;
    }
}

TEST_F(Telem, StoredValuesAreReadByTheFamilysRule) {
    TELEMETRY_SetType(TELEM_DEVO);
    Telemetry.value[TELEM_DEVO_TEMP2] = 255; // no reading: reads as 65535, which is "no data"
    // The underscore variant takes the record to read and returns the value before the "no data"
    // filter; TELEMETRY_GetValue then turns the 65535 into 0.
    EXPECT_EQ(_TELEMETRY_GetValue(&Telemetry, TELEM_DEVO_TEMP2), 65535);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_TEMP2), 0);
    Telemetry.value[TELEM_DEVO_TEMP1] = 0x1FFF0; // low 16 bits, sign-extended
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_TEMP1), -16);
    // The same bits as in the temperature above come back whole here, as 131056: the 16-bit cut
    // belongs to the kind of value, not to the family.
    Telemetry.value[TELEM_DEVO_RPM1] = 0x1FFF0;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_RPM1), 0x1FFF0);
    for (s32 v : {0x7FFF, 0xFFFF}) {
        Telemetry.value[TELEM_DEVO_VOLT1] = v;
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_VOLT1), 0) << v;
    }
    // One below the marker is an ordinary reading, so the filter must compare for equality and not
    // for a range.
    Telemetry.value[TELEM_DEVO_VOLT1] = 0x7FFE;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DEVO_VOLT1), 0x7FFE);

    TELEMETRY_SetType(TELEM_DSM);
    // 0xFFF6 is 65526, and 65526 - 65536 = -10.
    Telemetry.value[TELEM_DSM_FLOG_TEMP1] = 0xFFF6;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_FLOG_TEMP1), -10);
    EXPECT_EQ(str(TELEM_DSM_FLOG_TEMP1), "-10C");
    Telemetry.value[TELEM_DSM_ESC_RPM] = 0x1FFF6;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_DSM_ESC_RPM), 0x1FFF6) << "not a 16-bit value";
    // Indexes that name no value read as 0 too, so a caller cannot tell them from a reading of
    // zero.
    EXPECT_EQ(TELEMETRY_GetValue(0), 0);
    EXPECT_EQ(TELEMETRY_GetValue(66), 0);
    EXPECT_EQ(TELEMETRY_GetValue(-1), 0);
}

// Angles are in thousandths of an arc second: 48123456 is 48123.456 s, which is 13 * 3600 + 22 *
// 60 + 3.456. The sign only picks the letter, and 0 counts as north or east. Altitude is in
// millimetres and speed in millimetres per second, so 10000 is 10 m/s or 36 km/h. The bytes C2 B0
// are the degree sign in UTF-8, and the hour is padded with a space, not a zero.
TEST_F(Telem, GpsTexts) {
    struct Case {
        int idx;
        s32 value;
        u8 units;
        const char *text;
    } cases[] = {
        {TELEM_GPS_LAT, -48123456, 0, "S  13\xc2\xb0 22' 03.456\""},
        {TELEM_GPS_LAT, 48123456, 0, "N  13\xc2\xb0 22' 03.456\""},
        {TELEM_GPS_LONG, -445540734, 0, "W 123\xc2\xb0 45' 40.734\""},
        {TELEM_GPS_LONG, 0, 0, "E   0\xc2\xb0 00' 00.000\""},
        {TELEM_GPS_ALT, 12345, 0, " 12.345m"},
        {TELEM_GPS_ALT, -500, 0, "-0.500m"},
        {TELEM_GPS_ALT, 1000, TELEMUNIT_FEET, " 3.280ft"},
        {TELEM_GPS_SPEED, 10000, 0, "36.000km/h"},
        {TELEM_GPS_SPEED, 10000, TELEMUNIT_FEET, "22.370mph"},
        {TELEM_GPS_TIME, (s32)gps_time(2021, 7, 9, 12, 34, 56), 0, "12:34:56 2021-07-09"},
        {TELEM_GPS_TIME, (s32)gps_time(2000, 1, 2, 5, 6, 7), 0, " 5:06:07 2000-01-02"},
        {TELEM_GPS_SATCOUNT, 7, 0, "7"},
        {TELEM_GPS_HEADING, 45, 0, "4.5"},
        {TELEM_GPS_HEADING, 1234, 0, "123"}, // four digits with one decimal: the decimal goes
    };
    for (const Case &c : cases) {
        Transmitter.telem = c.units;
        EXPECT_EQ(str_of(c.idx, c.value), c.text);
    }
    // The record's own GPS fields.
    Transmitter.telem = 0;
    // The rows above passed their values in; here str must fetch them from Telemetry.gps by index.
    Telemetry.gps.latitude = -48123456;
    Telemetry.gps.satcount = 9;
    EXPECT_EQ(str(TELEM_GPS_LAT), "S  13\xc2\xb0 22' 03.456\"");
    EXPECT_EQ(str(TELEM_GPS_SATCOUNT), "9");
}

// The source count and both kinds of name follow the family set last, so each block starts by
// choosing one. The count leaves out the GPS values, which still have short names.
TEST_F(Telem, NamesOfEachFamily) {
    TELEMETRY_SetType(TELEM_DEVO);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 9);
    EXPECT_EQ(name(TELEM_DEVO_VOLT1), "TelemV1");
    EXPECT_EQ(short_name(TELEM_DEVO_VOLT3), "Volt3");
    EXPECT_EQ(short_name(TELEM_DEVO_TEMP1), "Temp1");
    EXPECT_EQ(name(TELEM_DEVO_TEMP4), "TelemT4");
    EXPECT_EQ(name(TELEM_DEVO_RPM2), "TelemRPM2");
    EXPECT_EQ(short_name(TELEM_DEVO_RPM1), "RPM1");
    EXPECT_EQ(name(TELEM_GPS_LAT), "") << "GPS values have no long names";
    EXPECT_EQ(short_name(TELEM_GPS_LAT), "Latitude");
    EXPECT_EQ(short_name(TELEM_GPS_HEADING), "Heading");

    TELEMETRY_SetType(TELEM_FRSKY);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 23);
    EXPECT_EQ(short_name(TELEM_FRSKY_RSSI), "RSSI");
    EXPECT_EQ(name(TELEM_FRSKY_RSSI), "TelemRSSI");
    // The label need not match the constant's number, and the long and short names may differ in
    // more than the prefix, so neither can be derived from the other.
    EXPECT_EQ(short_name(TELEM_FRSKY_VOLT3), "Volt5");
    EXPECT_EQ(short_name(TELEM_FRSKY_VOLTA), "VoltA");
    EXPECT_EQ(name(TELEM_FRSKY_VOLTA), "TelemVAmp");
    EXPECT_EQ(short_name(TELEM_FRSKY_CELL3), "C3");
    EXPECT_EQ(short_name(TELEM_FRSKY_DISCHARGE), "DIS");
    EXPECT_EQ(short_name(0), "None");
    // An index without a name of its own gets "FrST" and its number in this family. The long name
    // of a GPS value falls back the same way, where DEVO and DSM give an empty text.
    EXPECT_EQ(short_name(30), "FrST30");
    EXPECT_EQ(name(TELEM_GPS_TIME), "FrST63");

    TELEMETRY_SetType(TELEM_DSM);
    EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), 58);
    EXPECT_EQ(name(TELEM_DSM_FLOG_FADESA), "FadesA");
    EXPECT_EQ(short_name(TELEM_DSM_FLOG_FADESR), "FadesR");
    EXPECT_EQ(name(TELEM_DSM_FLOG_VOLT1), "Volt1");
    EXPECT_EQ(short_name(TELEM_DSM_FLOG_VOLT1), "RxV");
    EXPECT_EQ(short_name(TELEM_DSM_FLOG_VOLT2), "Bat");
    EXPECT_EQ(short_name(TELEM_DSM_GFORCE_X), "g -> X");
    EXPECT_EQ(short_name(TELEM_DSM_VARIO_CLIMBRATE6), "Var.CR6");
    EXPECT_EQ(short_name(TELEM_DSM_ESC_OUTPUT), "ESC.PWR");
    EXPECT_EQ(name(TELEM_GPS_ALT), "");
}

TEST_F(Telem, LimitsAndFamilyBits) {
    TELEMETRY_SetType(TELEM_DSM);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DSM_FLOG_VOLT1), 800);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DSM_FLOG_VOLT2), 6000);
    // Limits are in stored units, not displayed ones: at 0.196791 A per step, -762 is about -150
    // A.
    EXPECT_EQ(TELEMETRY_GetMinValue(TELEM_DSM_AMPS1), -762);
    // 0 stands for "no limit given", as it does for the GPS values and for an index the family
    // does not have.
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DSM_JETCAT_STATUS), 0);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DSM_VARIO_CLIMBRATE4), 150);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_GPS_LAT), 0);
    TELEMETRY_SetType(TELEM_DEVO);
    EXPECT_EQ(TELEMETRY_GetMinValue(TELEM_DEVO_TEMP1), -20);
    EXPECT_EQ(TELEMETRY_GetMaxValue(TELEM_DEVO_RPM2), 30600);
    EXPECT_EQ(TELEMETRY_GetMaxValue(10), 0);

    // The family sits in the low bits of `capabilities`: FrSky sets 2 and DEVO leaves them 0. The
    // high bits are filled first to show that TELEMETRY_SetType replaces only its own.
    Telemetry.capabilities = 0xFF00;
    TELEMETRY_SetType(TELEM_FRSKY);
    EXPECT_EQ(Telemetry.capabilities, 0xFF02) << "other bits are kept";
    EXPECT_EQ(TELEMETRY_Type(), TELEM_FRSKY);
    TELEMETRY_SetType(TELEM_DEVO);
    EXPECT_EQ(Telemetry.capabilities, 0xFF00);
    Telemetry.capabilities = 3; // DSM wins
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);
}

// Marks a value right after a rollover, which gives it the longest life: the rollover at 5 s keeps
// it and the one at 10 s drops it. A value marked just before a rollover would last only about 5
// s.
TEST_F(Telem, FreshForFiveToTenSeconds) {
    TELEMETRY_Alarm(); // rolls the freshness period over now
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    u32 start = SIM_Now();
    TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_SPEED));
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_GPS_ALT));
    EXPECT_FALSE(TELEMETRY_IsUpdated(96)) << "beyond the bits";
    // Must neither mark anything nor write beyond the array of update bits.
    TELEMETRY_SetUpdated(1000); // ignored
    // The last pass advances from 9800 to 9900 ms and still expects a fresh value; the step after
    // the loop reaches 10000 ms, where it expires.
    while (SIM_Now() - start < 9900) {
        SIM_Advance(100);
        TELEMETRY_Alarm();
        ASSERT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_SPEED)) << SIM_Now() - start;
    }
    SIM_Advance(100);
    TELEMETRY_Alarm();
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_GPS_SPEED));
}

namespace {
// Runs the alarm check every 100 ms for `ms`, keeping the watched value fresh when asked.
void run_alarms(u32 ms, int fresh_idx = 0) {
    // One check per 100 ms, so 600 ms makes six checks, one for each alarm; a shorter run could
    // miss the alarm under test.
    for (u32 t = 0; t < ms; t += 100) {
        // Marked before the check, so the value is fresh when its alarm is looked at. Index 0
        // means "refresh nothing" and cannot itself be kept fresh this way.
        if (fresh_idx) TELEMETRY_SetUpdated(fresh_idx);
        SIM_Advance(100);
        TELEMETRY_Alarm();
    }
}
} // namespace

TEST_F(Telem, AboveAlarmSoundsUntilTheValueDrops) {
    TELEMETRY_SetType(TELEM_DEVO);
    Model.telem_alarm[0] = TELEM_DEVO_VOLT1;
    Model.telem_alarm_val[0] = 500;
    Telemetry.value[TELEM_DEVO_VOLT1] = 500;
    run_alarms(1200, TELEM_DEVO_VOLT1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 0) << "500 is not above 500";
    Telemetry.value[TELEM_DEVO_VOLT1] = 501;
    run_alarms(600, TELEM_DEVO_VOLT1); // every alarm is looked at once in six calls
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 1);
    run_alarms(3000, TELEM_DEVO_VOLT1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 1);
    // Falling back to the threshold itself is enough to end the alarm; there is no extra margin to
    // cross.
    Telemetry.value[TELEM_DEVO_VOLT1] = 500;
    run_alarms(600, TELEM_DEVO_VOLT1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 0);
}

TEST_F(Telem, MutedBelowAlarmKeepsItsBaseline) {
    TELEMETRY_SetType(TELEM_DEVO);
    Model.telem_alarm[1] = TELEM_DEVO_VOLT2;
    Model.telem_alarm_val[1] = 500;
    // Each alarm has its own flag bit, here bit 1 for alarm 1. A clear bit, as in the test before,
    // means "sounds above the threshold".
    Model.telem_flags = 1 << 1; // "<=": sounds at or below the threshold
    Telemetry.value[TELEM_DEVO_VOLT2] = 500;
    run_alarms(600, TELEM_DEVO_VOLT2);
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 1);

    // Muted: baseline 500 - 256 = 244, so the value reads as 256 and the alarm stays silent.
    TELEMETRY_MuteAlarm();
    // Muting shows at once, with no alarm check in between.
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 0);
    run_alarms(3000, TELEM_DEVO_VOLT2);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 0) << "still muted";

    // Only when the value rises past the threshold above the baseline (744 + 1) does the alarm
    // go quiet; coming back down it sounds again.
    Telemetry.value[TELEM_DEVO_VOLT2] = 744;
    run_alarms(600, TELEM_DEVO_VOLT2);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 0);
    // 745 - 244 = 501 ends the condition and so the mute, but the baseline stays: the 600 that
    // follows is above 500 by itself and sounds only because 244 is still taken off.
    Telemetry.value[TELEM_DEVO_VOLT2] = 745;
    run_alarms(600, TELEM_DEVO_VOLT2);
    Telemetry.value[TELEM_DEVO_VOLT2] = 600;
    run_alarms(600, TELEM_DEVO_VOLT2);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 1) << "600 - 244 = 356 is at or below 500";
    // Takes the alarm's slot, 1, and not the index of the value it watches.
    TELEMETRY_ResetAlarm(1);
    run_alarms(600, TELEM_DEVO_VOLT2);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT2), 0) << "reset clears the baseline: 600 > 500";
}

TEST_F(Telem, StaleValuesSilenceTheirAlarms) {
    TELEMETRY_SetType(TELEM_DEVO);
    Model.telem_alarm[2] = TELEM_DEVO_RPM1;
    Model.telem_alarm_val[2] = 1000;
    Telemetry.value[TELEM_DEVO_RPM1] = 5000;
    run_alarms(600, TELEM_DEVO_RPM1);
    ASSERT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_RPM1), 1);
    // 10 s is the longest a value can stay fresh, and 600 ms more let each alarm be looked at
    // once. The stored 5000 stays above 1000, so only its age can silence the alarm.
    run_alarms(10600); // nothing arrives any more
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_RPM1), 0);

    // An unused alarm (value 0) never sounds, even with bit 0 marked.
    Model.telem_alarm[3] = 0;
    // The empty slot's value of 0 is above -100, so the alarm would sound if index 0 were compared
    // like a real one.
    Model.telem_alarm_val[3] = -100;
    run_alarms(1200, 0);
    // Set by hand because run_alarms takes 0 as "nothing to refresh"; with bit 0 marked, staleness
    // cannot be what keeps the alarm silent.
    Telemetry.updated[0] = 0xFF;
    run_alarms(600);
    EXPECT_EQ(TELEMETRY_HasAlarm(0), 0);
}

TEST_F(Telem, NoAlarmsWhileTheProtocolsTelemetryIsOff) {
    Model.protocol = PROTOCOL_DEVO;
    Model.proto_opts[0] = 1; // DEVO telemetry "Off"
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    PROTOCOL_Load(1);
    // Checked first, so that the silence below is known to come from the telemetry being off.
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF);
    Model.telem_alarm[0] = TELEM_DEVO_VOLT1;
    // A fresh 100 against a threshold of 0 would sound at once if telemetry were on.
    Model.telem_alarm_val[0] = 0;
    Telemetry.value[TELEM_DEVO_VOLT1] = 100;
    run_alarms(1200, TELEM_DEVO_VOLT1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 0);
    // Changed without loading the protocol again: the option is consulted while running, so the
    // alarm sounds within the next round of six checks.
    Model.proto_opts[0] = 0;
    run_alarms(600, TELEM_DEVO_VOLT1);
    EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DEVO_VOLT1), 1);
}
