// Model files: every section and key read and written, default omission, bad lines and their
// messages, change detection, templates, layouts, icons, and the faults of the readers and writer.
#include "config_dir.h"

#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// Model and Transmitter are globals that the config functions fill, so the tests load a text, look
// at Model directly and save it again. The helpers decode the packed parts of a layout element.
class ModelFile : public ConfigDir {
  protected:
    void SetUp() override {
        ConfigDir::SetUp();
        // Cleared before the fields below are set, so no module setting or language number left by
        // an earlier test can change a result.
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.module_poweramp = 0x0F; // every module keeps the model's power
        for (int m = CYRF6936; m <= NRF24L01; m++)
            Transmitter.module_enable[m].port = 0xAAAAAAAA;
        std::filesystem::create_directories("models");
        write("layout/default.ini", ""); // models without elements read it
    }
    // Writes models/model<num>.ini and loads it; returns the console output.
    std::string load(const std::string &text, u8 num = 1) {
        write("models/model" + std::to_string(num) + ".ini", text);
        // Captures what the load prints, so a test can compare the complete output and notice an
        // unexpected extra message.
        return console([num] { CONFIG_ReadModel(num); });
    }
    // Writes the current model as model <num> and returns the file.
    std::string save(u8 num = 1) {
        // Must be EXPECT, since ASSERT returns without a value and cannot be used in a function
        // that returns a string.
        EXPECT_EQ(CONFIG_WriteModel(num), 1);
        return read("models/model" + std::to_string(num) + ".ini");
    }
    // The model as a cleared load of an empty file leaves it.
    static struct Model cleared(u8 num = 1) {
        // Replaces the file and the global Model, then returns a copy as a baseline. The number
        // matters: a file without a name gives "Model" plus that number, so a comparison with
        // load() needs the same one.
        write("models/model" + std::to_string(num) + ".ini", "");
        CONFIG_ReadModel(num);
        return Model;
    }
    static int num_mixers() {
        int n = 0;
        // A mixer with source 0 ends the list. The index is tested first because a full table has
        // no such end mark and the loop would read past it.
        while (n < NUM_MIXERS && Model.mixers[n].src)
            n++;
        return n;
    }
    // The k-th mixer of destination `dest`, in list order.
    static const struct Mixer *mixer_of(int dest, int k) {
        for (int i = 0; i < NUM_MIXERS && Model.mixers[i].src; i++)
            if (Model.mixers[i].dest == dest && k-- == 0) return &Model.mixers[i];
        return nullptr;
    }
    static int elem_x(int i) {
        // x takes 9 bits: the whole of byte 0 and the lowest bit of byte 1, which adds 256.
        return Model.pagecfg2.elem[i].blob[0] | ((Model.pagecfg2.elem[i].blob[1] & 1) << 8);
    }
    static int elem_y(int i) {
        // y takes the 9 bits above x and so crosses from byte 1 into byte 2. For Model=2,10 the
        // bytes are 0x02, 0x14 and 0x18: the joined number shifted right by 9, then masked, gives
        // 10.
        u32 w = Model.pagecfg2.elem[i].blob[0] | (Model.pagecfg2.elem[i].blob[1] << 8) |
                (Model.pagecfg2.elem[i].blob[2] << 16);
        return (w >> 9) & 0x1FF;
    }
    // The type is four bits, just above the two bits of y in byte 2. For Model=2,10 this is 0x18
    // >> 2 = 6.
    static int elem_type(int i) { return (Model.pagecfg2.elem[i].blob[2] >> 2) & 0x0F; }
};

// A model in the writer's own form that sets every key of every section.
const char *const EVERY_KEY = R"(name=Every Key
permanent_timer=12345
mixermode=Advanced
icon=plane.bmp
type=plane
[radio]
protocol=DEVO
num_channels=8
fixed_id=-2
tx_power=30mW

[protocol_opts]
Telemetry=Off

[channel1]
reverse=1
safetysw=!GEAR0
safetyval=-20
max=120
speed=10
scalar=90
scalar-=80
subtrim=-15
failsafe=-20
min=-110
template=expo_dr
[mixer]
src=ELE
dest=Ch1
switch=ELE DR1
scalar=80
offset=-5
usetrim=0
muxtype=add
curvetype=expo
points=20,-30
[mixer]
src=!ELE
dest=Ch1
curvetype=9point
points=-100,-75,-50,-25,0,25,50,75,100
smooth=1

[channel2]
template=simple
[mixer]
src=AIL
dest=Ch2

[channel3]
template=complex
[mixer]
src=THR
dest=Ch3
curvetype=deadband
points=10,20
[mixer]
src=Virt1
dest=Ch3
switch=!FMODE1
muxtype=max
curvetype=min/max
points=-10

[channel4]
template=cyclic1

[channel5]
failsafe=0

[virtchan1]
name=Mix1
template=complex
[mixer]
src=RUD
dest=Virt1
muxtype=multiply
curvetype=fixed

[virtchan2]
name=NoMix
[ppm-in]
mode=channel
num_channels=4
switch=!GEAR1
centerpw=1400
deltapw=450
map1=Ch3
map2=Ch1

[trim1]
src=LEFT_V
pos=TRIMLV+
neg=TRIMLV-
step=5
switch=FMODE
value=1,-2,3
[trim2]
src=Ch5
pos=TRIM_L+
neg=TRIM_L-
step=191
[swash]
type=120X
ele_inv=1
col_inv=1
ail_mix=50
ele_mix=55
col_mix=70
[timer1]
type=countdown
src=THR
resetsrc=!GEAR0
time=300
[timer2]
type=permanent
val=123456
[timer3]
type=stop-prop
src=Ch3
[telemalarm1]
source=Volt1
above=1
value=110
[telemalarm2]
source=Temp2
value=-3
[datalog]
switch=!GEAR1
rate=10 sec
source=Timer1
source=TelemV2
source=AIL
source=Ch1
source=GPS Time
[safety]
Auto=min
THR=zero
Ch5=max
[gui-128x64]
Model=2,10
Battery=100,1
TxPower=100,8
Toggle=60,10,1,2,0,GEAR
Toggle=70,10,3,4,5,FMODE
Bargraph=10,40,Ch1
Bargraph=16,40,Virt2
V-trim=60,20,1
H-trim=5,60,2
Small-box=70,30,Timer1
Big-box=70,40,TelemV1
Small-box=70,50,Ch3
quickpage1=Timers
quickpage4=Channel monitor
)";
} // namespace

TEST_F(ModelFile, EveryKeyReadsIntoItsField) {
    // Empty output means that no key in the text was unknown, out of range or refused.
    EXPECT_EQ(load(EVERY_KEY), "");
    EXPECT_STREQ(Model.name, "Every Key");
    EXPECT_EQ(Model.permanent_timer, 12345u);
    EXPECT_STREQ(Model.icon, "modelico/plane.bmp");
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.num_channels, 8);
    // The id is an unsigned 32-bit number, so -2 in the file is stored as 0xFFFFFFFE.
    EXPECT_EQ(Model.fixed_id, 0xFFFFFFFEu);
    EXPECT_EQ(Model.tx_power, TXPOWER_30mW);
    EXPECT_EQ(Model.proto_opts[0], 1);

    const struct Limit &l = Model.limits[0];
    EXPECT_EQ(l.flags, CH_REVERSE | CH_FAILSAFE_EN);
    // A leading "!" is kept as bit 0x80 on top of the source number; GEAR0 is 13. Switches and
    // sources elsewhere in the model use the same form.
    EXPECT_EQ(l.safetysw, 0x80 | 13);
    EXPECT_EQ(l.safetyval, -20);
    EXPECT_EQ(l.max, 120);
    // The lower limit is stored without its sign: min=-110 becomes 110, and the writer has to put
    // the minus back.
    EXPECT_EQ(l.min, 110);
    EXPECT_EQ(l.speed, 10);
    EXPECT_EQ(l.servoscale, 90);
    EXPECT_EQ(l.servoscale_neg, 80);
    EXPECT_EQ(l.subtrim, -15);
    EXPECT_EQ(l.failsafe, -20);
    // Channel 5 has failsafe=0. The flag must still be set, because a failsafe position of zero is
    // not the same as having no failsafe.
    EXPECT_EQ(Model.limits[4].flags, CH_FAILSAFE_EN);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.templates[3], MIXERTEMPLATE_CYC1);
    // Virtual channels follow the 12 real ones in the same array, so virtchan1 has index 12.
    EXPECT_EQ(Model.templates[12], MIXERTEMPLATE_COMPLEX);

    // Two mixers for Ch1, one for Ch2, two for Ch3 and one for Virt1. A fatal check, because the
    // next line dereferences what mixer_of returns.
    ASSERT_EQ(num_mixers(), 6);
    const struct Mixer &m = *mixer_of(0, 0);
    EXPECT_EQ(m.src, 2);
    EXPECT_EQ(m.sw, 10);
    EXPECT_EQ(m.scalar, 80);
    EXPECT_EQ(m.offset, -5);
    EXPECT_EQ(MIXER_APPLY_TRIM(&m), 0);
    EXPECT_EQ(MIXER_MUX(&m), MUX_ADD);
    EXPECT_EQ(CURVE_TYPE(&m.curve), CURVE_EXPO);
    EXPECT_EQ(m.curve.points[0], 20);
    EXPECT_EQ(m.curve.points[1], -30);
    const struct Mixer &m2 = *mixer_of(0, 1);
    EXPECT_EQ(m2.src, 0x82);
    // smooth=1 is held as bit 0x80 of the curve type, so the raw byte is compared here and not the
    // result of CURVE_TYPE.
    EXPECT_EQ(m2.curve.type, 0x80u | CURVE_9POINT);
    EXPECT_EQ(m2.curve.points[8], 100);
    EXPECT_EQ(m2.scalar, 100) << "defaults of a mixer";
    EXPECT_EQ(MIXER_APPLY_TRIM(&m2), 1);
    ASSERT_NE(mixer_of(2, 1), nullptr);
    EXPECT_EQ(MIXER_MUX(mixer_of(2, 1)), MUX_MAX);
    // Source numbers run through the real channels into the virtual ones: Ch5 is 25, so Ch12 is 32
    // and Virt1 is 33.
    EXPECT_EQ(mixer_of(2, 1)->src, 33);
    ASSERT_NE(mixer_of(12, 0), nullptr);
    EXPECT_EQ(MIXER_MUX(mixer_of(12, 0)), MUX_MULTIPLY);
    EXPECT_STREQ(Model.virtname[0], "Mix1");
    EXPECT_STREQ(Model.virtname[1], "NoMix");

    // One byte holds both settings, the mode in the top two bits and the channel count in the
    // lower six.
    EXPECT_EQ(Model.num_ppmin, (PPM_IN_TRAIN1 << 6) | 4);
    EXPECT_EQ(Model.train_sw, 0x80 | 14);
    EXPECT_EQ(Model.ppmin_centerpw, 1400);
    EXPECT_EQ(Model.ppmin_deltapw, 450);
    // In channel mode a map entry is a channel index from 0, so Ch3 is 2. An input without a map
    // key stays at -1, since 0 already means Ch1.
    EXPECT_EQ(Model.ppm_map[0], 2);
    EXPECT_EQ(Model.ppm_map[1], 0);
    EXPECT_EQ(Model.ppm_map[2], -1);

    const struct Trim &t = Model.trims[0];
    EXPECT_EQ(t.src, 2);
    EXPECT_EQ(t.pos, 2);
    EXPECT_EQ(t.neg, 1);
    EXPECT_EQ(t.step, 5);
    EXPECT_EQ(t.sw, 18);
    EXPECT_EQ(t.value[1], -2);
    EXPECT_EQ(Model.trims[1].src, 25);
    // The step number 191 is a special value that selects on/off behaviour, not a step size.
    EXPECT_EQ(Model.trims[1].step, TRIM_ONOFF);

    EXPECT_EQ(Model.swash_type, SWASH_TYPE_120X);
    // One bit per inverted axis: ele_inv gives 1 and col_inv gives 4. The value between them stays
    // clear because the text has no ail_inv.
    EXPECT_EQ(Model.swash_invert, 1 | 4);
    EXPECT_EQ(Model.swashmix[0], 50);
    EXPECT_EQ(Model.swashmix[1], 55);
    EXPECT_EQ(Model.swashmix[2], 70);

    EXPECT_EQ(Model.timer[0].type, TIMER_COUNTDOWN);
    EXPECT_EQ(Model.timer[0].src, 3);
    EXPECT_EQ(Model.timer[0].resetsrc, 0x80 | 13);
    EXPECT_EQ(Model.timer[0].timer, 300);
    EXPECT_EQ(Model.timer[1].val, 123456u);
    EXPECT_EQ(Model.timer[2].type, TIMER_STOPWATCH_PROP);

    EXPECT_EQ(Model.telem_alarm[0], 1);
    EXPECT_EQ(Model.telem_alarm[1], 5);
    // Bit 0 belongs to the first alarm, which has above=1. The second alarm has no such key, so
    // its bit stays 0.
    EXPECT_EQ(Model.telem_flags, 1);
    EXPECT_EQ(Model.telem_alarm_val[1], -3);

    EXPECT_EQ(Model.datalog.enable, 0x80 | 14);
    EXPECT_EQ(Model.datalog.rate, 2);
    // The log sources are a bit set with one bit per item. Item 62 is bit 6 of byte 7, and item
    // 115 is bit 3 of byte 14. Comparing the whole array also proves that no other item was
    // switched on.
    u8 items[NUM_DATALOG_BYTES] = {};
    for (int i : {0, 5, 62, 82, 115})
        items[i / 8] |= 1 << (i % 8);
    EXPECT_EQ(memcmp(Model.datalog.source, items, sizeof(items)), 0);

    // The array is indexed by source number: 0 is Auto, 3 is THR and 25 is Ch5. The stored words
    // are 1 for min, 2 for zero and 3 for max.
    EXPECT_EQ(Model.safety[0], 1);
    EXPECT_EQ(Model.safety[3], 2);
    EXPECT_EQ(Model.safety[25], 3);

    // Elements take slots in the order of their lines, so index 0 is the Model line and index 3
    // the first Toggle.
    EXPECT_EQ(elem_type(0), 6);
    EXPECT_EQ(elem_x(0), 2);
    EXPECT_EQ(elem_y(0), 10);
    EXPECT_EQ(elem_type(3), 2);
    EXPECT_EQ(Model.pagecfg2.elem[3].src, 13);
    EXPECT_EQ(Model.pagecfg2.elem[4].extra[2], 5);
    EXPECT_EQ(Model.pagecfg2.elem[5].src, 1) << "bars count channels from 1";
    // Bars count the virtual channels after the 12 real ones, so Virt2 is 12 + 2 = 14.
    EXPECT_EQ(Model.pagecfg2.elem[6].src, 14);
    EXPECT_EQ(Model.pagecfg2.elem[7].src, 1) << "trim number";
    EXPECT_EQ(Model.pagecfg2.elem[9].src, 1) << "box of Timer1";
    // Boxes number the four timers first, so the first telemetry value is 5. Channels come later,
    // at their source number plus 42: Ch3 is 23 + 42.
    EXPECT_EQ(Model.pagecfg2.elem[10].src, 5) << "box of telemetry value 1";
    EXPECT_EQ(Model.pagecfg2.elem[11].src, 23 + 42) << "box of Ch3";
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 21);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], 27);
}

TEST_F(ModelFile, EveryKeyWritesBackTheSameFile) {
    load(EVERY_KEY);
    // Loaded as model 1 but saved as model 2, so a writer that did nothing could not pass.
    // Comparing the full text fixes the order of sections, the blank lines and the omission of
    // defaults as well as the values.
    EXPECT_EQ(save(2), EVERY_KEY);
}

TEST_F(ModelFile, ClearedModelWritesOnlyTheAlwaysKeys) {
    load("");
    // Loading the empty file named the model "Model1"; clearing the name shows that the name key
    // is written even when it is empty.
    Model.name[0] = '\0';
    EXPECT_EQ(save(), "name=\n"
                      "mixermode=Advanced\n"
                      "[radio]\n"
                      "protocol=None\n"
                      "tx_power=150mW\n"
                      "\n"
                      "[datalog]\n"
                      "switch=None\n"
                      "rate=1 sec\n"
                      "[safety]\n"
                      "[gui-128x64]\n");
    // A protocol without a power amplifier gets 150mW; one with it keeps 100uW.
    Transmitter.module_poweramp = 0;
    // The same 100uW survives elsewhere in these tests because SetUp marks the modules as having
    // an amplifier. With the mask at 0 the loaded value is replaced.
    load("[radio]\nprotocol=DEVO\ntx_power=100uW\n");
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
}

TEST_F(ModelFile, ChannelWithOneChangeGetsItsHeaderAndKey) {
    load("");
    // Set as a positive 120, since the field has no sign, and expected as min=-120 in the file. A
    // channel that differs in a single field gets its header, that key and a blank line, and an
    // untouched channel gets nothing.
    Model.limits[2].min = 120;
    Model.limits[5].flags = CH_REVERSE;
    std::string file = save();
    EXPECT_THAT(file, HasSubstr("[channel3]\nmin=-120\n\n[channel6]\nreverse=1\n\n[datalog]"));
    EXPECT_THAT(file, Not(HasSubstr("[channel1]")));
}

TEST_F(ModelFile, CurvePointsFollowTheCurveType) {
    // points is what the writer should give back after 14 numbers were read. No type keeps more
    // than 13, so for each one the surplus has to be dropped.
    struct {
        const char *type;
        const char *points; // nullptr: no points line
    } cases[] = {
        {"fixed", nullptr},
        {"min/max", "1"},
        {"zero/max", "1"},
        {"greater-than-0", "1"},
        {"less-than-0", "1"},
        {"absval", "1"},
        {"expo", "1,2"},
        {"deadband", "1,2"},
        {"3point", "1,2,3"},
        {"5point", "1,2,3,4,5"},
        {"7point", "1,2,3,4,5,6,7"},
        {"9point", "1,2,3,4,5,6,7,8,9"},
        {"11point", "1,2,3,4,5,6,7,8,9,10,11"},
        {"13point", "1,2,3,4,5,6,7,8,9,10,11,12,13"},
    };
    for (auto &c : cases) {
        load(std::string("[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=") + c.type +
             "\npoints=1,2,3,4,5,6,7,8,9,10,11,12,13,14\n");
        std::string expect = std::string("curvetype=") + c.type + "\n";
        if (c.points) expect += std::string("points=") + c.points + "\n";
        // The added line break demands the blank line that ends the channel section. A point too
        // many, or a points line for the fixed curve, would stand in its place and fail the match.
        EXPECT_THAT(save(), HasSubstr(expect + "\n")) << c.type;
    }
}

TEST_F(ModelFile, VocabulariesReadAndWriteEveryWord) {
    // The array order is the numbering that the model stores. Mux types, templates, swash types
    // and these timer types start at 1, hence i + 1, while powers and log rates start at 0.
    const char *mux[] = {"multiply", "add", "max", "min", "delay"};
    for (int i = 0; i < 5; i++) {
        load(std::string("[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\nmuxtype=") + mux[i] +
             "\n");
        EXPECT_EQ(MIXER_MUX(&Model.mixers[0]), i + 1);
        EXPECT_THAT(save(), HasSubstr(std::string("muxtype=") + mux[i] + "\n"));
    }
    const char *tmpl[] = {"simple", "expo_dr", "complex", "cyclic1", "cyclic2", "cyclic3"};
    for (int i = 0; i < 6; i++) {
        load(std::string("[channel2]\ntemplate=") + tmpl[i] + "\n[virtchan3]\ntemplate=" + tmpl[i] + "\n");
        EXPECT_EQ(Model.templates[1], i + 1);
        // virtchan3 is index 12 + 2 = 14. Loading the word into both kinds of section shows that
        // they share one vocabulary.
        EXPECT_EQ(Model.templates[14], i + 1);
        EXPECT_THAT(save(), HasSubstr(std::string("[virtchan3]\ntemplate=") + tmpl[i] + "\n"));
    }
    const char *swash[] = {"120", "120X", "140", "90"};
    for (int i = 0; i < 4; i++) {
        load(std::string("[swash]\ntype=") + swash[i] + "\n");
        EXPECT_EQ(Model.swash_type, i + 1);
        // The datalog header must follow at once, so the zero mixes and inversions are left out of
        // the swash section.
        EXPECT_THAT(save(), HasSubstr(std::string("[swash]\ntype=") + swash[i] + "\n[datalog]\n"));
    }
    const char *timers[] = {"stop-prop", "countdown", "cntdn-prop", "permanent"};
    for (int i = 0; i < 4; i++) {
        load(std::string("[timer4]\ntype=") + timers[i] + "\n");
        EXPECT_EQ(Model.timer[3].type, i + 1);
        EXPECT_THAT(save(), HasSubstr(std::string("[timer4]\ntype=") + timers[i] + "\n"));
    }
    const char *powers[] = {"100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};
    for (int i = 0; i < 8; i++) {
        load(std::string("[radio]\nprotocol=DSM2\ntx_power=") + powers[i] + "\n");
        EXPECT_EQ(Model.tx_power, i);
        EXPECT_THAT(save(), HasSubstr(std::string("tx_power=") + powers[i] + "\n"));
    }
    const char *rates[] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec"};
    for (int i = 0; i < 5; i++) {
        load(std::string("[datalog]\nrate=") + rates[i] + "\n");
        EXPECT_EQ(Model.datalog.rate, i);
        EXPECT_THAT(save(), HasSubstr(std::string("rate=") + rates[i] + "\n"));
    }
    for (const char *type : {"heli", "plane", "multi"}) {
        load(std::string("type=") + type + "\n");
        // The parser is the reference here, so this checks that the loader agrees with it and not
        // the numbers themselves.
        EXPECT_EQ(Model.type, CONFIG_ParseModelType(type));
    }
    // Words are matched without regard to case; mode names also take "_" for a space.
    load("mixermode=standard\ntype=MULTI\n[radio]\nprotocol=dsmx\n[channel1]\ntemplate=Expo_DR\n"
         "[datalog]\nrate=30_SEC\n[ppm-in]\nmode=EXTEND\n");
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(Model.type, MODELTYPE_MULTI);
    EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_EXPO_DR);
    // "30_SEC" has both the underscore and the wrong case, and still gives index 3 of the rates
    // above.
    EXPECT_EQ(Model.datalog.rate, 3);
    EXPECT_EQ(PPMin_Mode(), PPM_IN_SOURCE);
}

TEST_F(ModelFile, EdgeCasesOfTheReader) {
    // Two mixers; "Virt2" is source 34, destination 13.
    load("[channel1]\ntemplate=simple\n[virtchan2]\ntemplate=complex\n"
         "[mixer]\nsrc=AIL\ndest=Ch1\nscalar=80\n[mixer]\nsrc=!GEAR1\ndest=Virt2\n");
    ASSERT_EQ(num_mixers(), 2);
    EXPECT_EQ(Model.mixers[0].scalar, 80);
    // GEAR1 is source 14 and the "!" adds 0x80, which makes 0x8E. Virt2 is destination 12 + 1 =
    // 13.
    EXPECT_EQ(Model.mixers[1].src, 0x8E);
    EXPECT_EQ(Model.mixers[1].dest, 13);

    load("[channel3]\nmin=-120\n[channel1]\nfailsafe=5\nfailsafe=off\n[channel2]\nfailsafe=-20\n");
    EXPECT_EQ(Model.limits[2].min, 120);
    // failsafe=5 set the flag and failsafe=off must clear it again, so the later line of a section
    // wins.
    EXPECT_EQ(Model.limits[0].flags & CH_FAILSAFE_EN, 0);
    EXPECT_EQ(Model.limits[1].flags & CH_FAILSAFE_EN, CH_FAILSAFE_EN);
    EXPECT_EQ(Model.limits[1].failsafe, -20);

    load("[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\npoints=10,20,30,,50\n");
    // The empty place between two commas reads as 0 and still counts, so 50 stays the fifth point
    // and does not move up.
    const s8 pts[5] = {10, 20, 30, 0, 50};
    EXPECT_EQ(memcmp(Model.mixers[0].curve.points, pts, 5), 0);

    load("[ppm-in]\nmode=channel\nmap1=Ch3\nmap2=AIL\n");
    EXPECT_EQ(Model.ppm_map[0], 2);
    // AIL is an input and not a channel, so in channel mode the entry stays unmapped.
    EXPECT_EQ(Model.ppm_map[1], -1);
    load("[ppm-in]\nmode=stick\nmap1=ELE\n");
    // In stick mode the entry is a source number, and ELE is 2. The same 2 means Ch3 in channel
    // mode, so an entry can only be understood together with the mode.
    EXPECT_EQ(Model.ppm_map[0], 2);
    // A map read for the other mode is not written as a map of this one.
    load("[ppm-in]\nmode=channel\nmap1=Ch1\nmap2=Ch5\nmode=stick\nmap3=RUD\n");
    // The entries are stored as 0, 4 and 4. Read as stick sources, 0 is no input and its line is
    // left out, while 4 is RUD, whichever mode was set when it was read.
    std::string file = save();
    EXPECT_THAT(file, HasSubstr("map2=RUD\nmap3=RUD\n\n"))
        << "Ch5 is entry 4, which is input 4 in stick mode";
    EXPECT_THAT(file, Not(HasSubstr("map1=")));

    // Legacy and stick names, inversion of any of them.
    load("[trim1]\nsrc=RIGHT_V\n[trim2]\nsrc=!DR\n[trim3]\nsrc=left_h\n");
    EXPECT_EQ(Model.trims[0].src, 3);
    EXPECT_EQ(Model.trims[1].src, 0x80 | 12);
    EXPECT_EQ(Model.trims[2].src, 4);
}

TEST_F(ModelFile, MissingNameBecomesModelNumberAndCountsAsChanged) {
    EXPECT_EQ(load("[radio]\nprotocol=DEVO\n", 7), "");
    EXPECT_STREQ(Model.name, "Model7");
    EXPECT_EQ(CONFIG_GetCurrentModel(), 7);
    // The name was made up by the loader and is not in the file, so the model differs from what is
    // stored and the next save writes it.
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);
    CONFIG_SaveModelIfNeeded();
    EXPECT_THAT(read("models/model7.ini"), HasSubstr("name=Model7\n"));
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);

    // A missing file gives the cleared model under its number.
    EXPECT_EQ(console([] { CONFIG_ReadModel(9); }), "Failed to parse Model file: models/model9.ini\n");
    // The failed read still leaves a usable model: cleared, with the default limits and named
    // after the number that was asked for.
    EXPECT_STREQ(Model.name, "Model9");
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(Model.limits[11].max, 150);
}

TEST_F(ModelFile, BadLinesPrintTheirMessages) {
    // Two kinds of trouble are told apart. A bad value mostly prints its own message and reading
    // counts as successful; a refused line adds the final "Failed to parse" line, even where it
    // printed nothing itself. Channel 4294967297 is 2^32 + 1, which would become channel 1 if it
    // wrapped in 32 bits.
    struct {
        const char *text;
        const char *message;
        bool rejected;
    } cases[] = {
        {"[radio]\nprotocol=Nope\n", "Unknown protocol: Nope\n", false},
        {"[radio]\ntx_power=9W\n", "Unknown Tx power: 9W\n", false},
        {"[radio]\nbogus=1\n", "Unknown Radio Key: bogus\n", true},
        {"bogus=1\n", "Unknown Section: ''\n", true},
        {"type=boat\n", "", true},
        {"mixermode=Expert\n", "", false},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\nmuxtype=mix\n",
         "mixer: Unknown Mux type: mix\n", false},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=wavy\n",
         "mixer: Unknown Curve type: wavy\n", false},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\nfoo=1\n",
         "mixer: Couldn't parse key: foo\n", true},
        {"[mixer]\ndest=Ch1\n", "", true},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=AIL\n",
         "mixer: Dropping mixer AIL: no destination\n", true},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AILX\n", "mixer: Could not parse Source AILX\n", false},
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\nswitch=SW9\n",
         "mixer: Could not parse Source SW9\n", false},
        {"[channel0]\nmax=1\n", "Unknown Channel: channel0\n", true},
        {"[channel13]\nmax=1\n", "channel13: Only 12 channels are supported\n", false},
        {"[channel4294967297]\nmax=1\n", "channel4294967297: Only 12 channels are supported\n", false},
        {"[channel1]\ntemplate=fancy\n", "channel1: Unknown template: fancy\n", false},
        {"[channel1]\nfoo=1\n", "channel1: Unknown key: foo\n", true},
        {"[virtchan0]\nname=x\n", "Unknown Virtual Channel: virtchan0\n", true},
        {"[virtchan11]\nname=x\n", "virtchan11: Only 10 virtual channels are supported\n", false},
        {"[virtchan1]\ntemplate=fancy\n", "virtchan1: Unknown template: fancy\n", false},
        {"[virtchan1]\nfoo=1\n", "virtchan1: Unknown key: foo\n", true},
        {"[trim0]\nstep=1\n", "Unknown Trim: trim0\n", true},
        {"[trim11]\nstep=1\n", "trim11: Only 10 trims are supported\n", false},
        {"[trim1]\npos=TRIMXX\n", "trim1: Could not parse Button TRIMXX\n", false},
        {"[trim1]\nfoo=1\n", "trim1: Unknown trim setting: foo\n", true},
        {"[swash]\ntype=180\n", "swash: Unknown swash_type: 180\n", false},
        {"[swash]\nfoo=1\n", "Unknown Section: 'swash'\n", true},
        {"[timer0]\ntype=countdown\n", "Unknown Timer: timer0\n", true},
        {"[timer5]\ntype=countdown\n", "timer5: Only 4 timers are supported\n", false},
        {"[timer1]\ntype=hourglass\n", "timer1: Unknown timer type: hourglass\n", false},
        {"[timer1]\nfoo=1\n", "Unknown Section: 'timer1'\n", true},
        {"[telemalarm0]\nvalue=1\n", "Unknown Telem-alarm: telemalarm0\n", true},
        {"[telemalarm7]\nvalue=1\n", "", false},
        {"[telemalarm1]\nsource=Fuel\n", "telemalarm1: Unknown telemetry src: Fuel\n", true},
        {"[telemalarm1]\nfoo=1\n", "Unknown Section: 'telemalarm1'\n", true},
        {"[datalog]\nsource=Nothing\nfoo=1\nrate=2 sec\n", "", false},
        {"[safety]\nTHR=never\n", "Unknown Section: 'safety'\n", true},
        {"[safety]\n!THR=min\n", "Unknown Section: 'safety'\n", true},
        {"[ppm-in]\nmap9=Ch1\nmode=sideways\n", "", false},
        {"[ppm-in]\nfoo=1\n", "Unknown Section: 'ppm-in'\n", true},
        {"[weird]\nfoo=1\n", "Unknown Section: 'weird'\n", true},
        {"[radio]\nprotocol=DEVO\n[protocol_opts]\nTelemetry=Maybe\n",
         "Unknown protocol option 'Maybe' for 'Telemetry'\n", false},
        {"[radio]\nprotocol=DEVO\n[protocol_opts]\nColour=Red\n", "", true},
        {"[radio]\nprotocol=J6Pro\n[protocol_opts]\nColour=Red\n", "", false},
        {"[gui-128x64]\nquickpage5=Timers\n", "gui-128x64: Only 4 quickpages are supported\n", false},
        {"[gui-128x64]\nquickpage2=Nowhere\n", "gui-128x64: Unknown page 'Nowhere' for quickpage2\n", false},
        {"[gui-128x64]\nModel=3\n", "Could not parse coordinates from Model=3\n", false},
        {"[gui-128x64]\nRocket=3,4\n", "", false},
    };
    for (auto &c : cases) {
        std::string out = load(c.text);
        std::string expect = c.message;
        // The expected output is compared whole, so a message printed twice or a missing final
        // line fails the case.
        if (c.rejected) expect += "Failed to parse Model file: models/model1.ini\n";
        EXPECT_EQ(out, expect) << c.text;
    }
}

TEST_F(ModelFile, OutOfRangeSectionNumbersTouchNothing) {
    // Taken as model 1, the number load() uses by default, so both records carry the name "Model1"
    // and can be compared byte by byte.
    struct Model before = cleared();
    for (const char *section : {"channel-1", "trim-2", "timer-1", "virtchan-1", "telemalarm-1"}) {
        std::string out =
            load(std::string("[") + section + "]\nsrc=AIL\nname=x\ntype=countdown\nvalue=3\nmax=9\n");
        EXPECT_THAT(out, HasSubstr(std::string("Unknown Section: '") + section + "'\n"));
        EXPECT_THAT(out, HasSubstr("Failed to parse Model file"));
        EXPECT_EQ(memcmp(&Model, &before, sizeof(Model)), 0) << section;
    }
}

TEST_F(ModelFile, UnstartedMixerKeepsItsKeysFromThePreviousMixer) {
    std::string text = "[channel1]\ntemplate=complex\n";
    // Fills the table exactly. The scalars make the last mixer recognisable: index 87 has scalar
    // 87.
    for (int i = 0; i < NUM_MIXERS; i++)
        text += "[mixer]\nsrc=AIL\ndest=Ch1\nscalar=" + std::to_string(i % 100) + "\n";
    std::string out = load(text + "[mixer]\nsrc=ELE\ndest=Ch2\nscalar=-7\noffset=9\nusetrim=0\n");
    EXPECT_EQ(out, "mixer: Only 88 mixers are supported\n");
    ASSERT_EQ(num_mixers(), NUM_MIXERS);
    const struct Mixer &last = Model.mixers[NUM_MIXERS - 1];
    EXPECT_EQ(last.dest, 0);
    // The 89th mixer was refused, so its scalar=-7, offset=9 and usetrim=0 must not land in the
    // last accepted one, which keeps 87 and the defaults.
    EXPECT_EQ(last.scalar, 87);
    EXPECT_EQ(last.offset, 0);
    EXPECT_EQ(MIXER_APPLY_TRIM(&last), 1);

    out = load("[channel1]\ntemplate=complex\n[channel2]\ntemplate=complex\n"
               "[mixer]\nsrc=AIL\ndest=Ch1\n[mixer]\nsrc=JOYSTICK\ndest=Ch2\nscalar=-7\n[mixer]\nsrc="
               "None\noffset=4\n"
               "[mixer]\nsrc=ELE\ndest=Ch2\n");
    EXPECT_EQ(out, "mixer: Could not parse Source JOYSTICK\n");
    // Neither the unknown source nor None starts a mixer, so scalar=-7 and offset=4 are dropped
    // and ELE takes the next slot. No gap is left that would end the list early.
    ASSERT_EQ(num_mixers(), 2);
    EXPECT_EQ(Model.mixers[0].dest, 0);
    EXPECT_EQ(Model.mixers[0].scalar, 100);
    EXPECT_EQ(Model.mixers[0].offset, 0);
    EXPECT_EQ(Model.mixers[1].src, 2);
    EXPECT_EQ(Model.mixers[1].dest, 1);
}

TEST_F(ModelFile, NumbersForFixedTablesAreKeptInRange) {
    load("[radio]\nnum_channels=99\n[ppm-in]\nmode=extend\nnum_channels=63\n");
    EXPECT_EQ(Model.num_channels, 12);
    // 63 would fill the six bits of the count. It is cut to 8, and the next check shows that the
    // mode in the two upper bits is unharmed.
    EXPECT_EQ(Model.num_ppmin & 0x3F, 8);
    EXPECT_EQ(PPMin_Mode(), PPM_IN_SOURCE);
    load("[radio]\nnum_channels=0\n[ppm-in]\nnum_channels=-3\n");
    // The lower ends differ: a model has at least one channel, while zero PPM inputs are allowed.
    EXPECT_EQ(Model.num_channels, 1);
    EXPECT_EQ(Model.num_ppmin & 0x3F, 0);
    // Pulse widths stay where the editor keeps them, so that a save writes them back.
    load("[ppm-in]\nmode=stick\ncenterpw=x\ndeltapw=5000\n");
    // Text that is not a number ends up at the low end of the range, just as 5000 ends up at the
    // high end of the other width.
    EXPECT_EQ(Model.ppmin_centerpw, 1000);
    EXPECT_EQ(Model.ppmin_deltapw, 700);
    EXPECT_THAT(save(), HasSubstr("centerpw=1000\ndeltapw=700\n"));

    // Protocol options with a number range stay inside it.
    load("[radio]\nprotocol=AFHDS-2A\n[protocol_opts]\nServo Hz=1000\nRX ID=-40000\nOutputs=PPM/SBUS\n");
    EXPECT_EQ(Model.proto_opts[1], 400);
    // The option is cut to the lowest 16-bit value; -40000 stored in such a field without the cut
    // would come out as 25536.
    EXPECT_EQ(Model.proto_opts[2], -32768);
    EXPECT_EQ(Model.proto_opts[0], 3);

    // Layout elements that would name a trim or channel the main page does not have.
    load("[gui-128x64]\nV-trim=1,1,11\nH-trim=2,2,-1\nBargraph=3,3,PPM1\nBargraph=4,4,AIL\n"
         "Small-box=5,5,PPM2\nBig-box=6,6,FMODE2\nSmall-box=7,7,Virt10\n");
    // The six elements keep their slots but get source 0. The seventh shows a name that is
    // allowed: Virt10 is source 42, plus the 42 that boxes add for channels.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(Model.pagecfg2.elem[i].src, 0) << i;
    EXPECT_EQ(Model.pagecfg2.elem[6].src, 42 + 42);
}

// A number outside what the pages allow is stored as the nearest end, never wrapped into its
// field, and said once on the console; a number at an end is read as it stands.
TEST_F(ModelFile, OutOfRangeNumbersAreClampedAndReported) {
    const char *const MIXER = "[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\n";
    // head brings the reader into the right section, and line is the one under test. stored reads
    // the field from the global Model after the load; the lambdas capture nothing, which is what
    // lets them convert to a plain function pointer.
    struct Case {
        const char *name, *head, *line;
        // Returns int, so a full 32-bit id cannot be returned as it is; those cases compare it
        // inside the lambda and return 1.
        int (*stored)();
        int expected;
        const char *printed; // after "models/model1.ini: "; empty for none
    } cases[] = {
        {"MixerScale", MIXER, "scalar=200", [] { return (int)Model.mixers[0].scalar; }, 125,
         "[mixer] scalar=200 is out of range, using 125"},
        {"MixerScaleAtEnd", MIXER, "scalar=-125", [] { return (int)Model.mixers[0].scalar; }, -125, ""},
        {"MixerOffset", MIXER, "offset=-300", [] { return (int)Model.mixers[0].offset; }, -125,
         "[mixer] offset=-300 is out of range, using -125"},
        {"CurvePoints", MIXER, "points=5,300,-200", [] { return (int)Model.mixers[0].curve.points[1]; }, 127,
         "[mixer] points=5,300,-200 is out of range, using 127"},
        {"LimitMax", "[channel1]\n", "max=300", [] { return (int)Model.limits[0].max; }, 250,
         "[channel1] max=300 is out of range, using 250"},
        {"LimitMin", "[channel2]\n", "min=-300", [] { return (int)Model.limits[1].min; }, 250,
         "[channel2] min=-300 is out of range, using -250"},
        {"LimitMinPositive", "[channel2]\n", "min=20", [] { return (int)Model.limits[1].min; }, 0,
         "[channel2] min=20 is out of range, using 0"},
        {"ServoScale", "[channel3]\n", "scalar=0", [] { return (int)Model.limits[2].servoscale; }, 1,
         "[channel3] scalar=0 is out of range, using 1"},
        {"Speed", "[channel3]\n", "speed=999", [] { return (int)Model.limits[2].speed; }, 250,
         "[channel3] speed=999 is out of range, using 250"},
        {"Subtrim", "[channel4]\n", "subtrim=70000", [] { return (int)Model.limits[3].subtrim; }, 500,
         "[channel4] subtrim=70000 is out of range, using 500"},
        {"SafetyValue", "[channel4]\n", "safetyval=-200", [] { return (int)Model.limits[3].safetyval; }, -150,
         "[channel4] safetyval=-200 is out of range, using -150"},
        {"Failsafe", "[channel5]\n", "failsafe=130", [] { return (int)Model.limits[4].failsafe; }, 125,
         "[channel5] failsafe=130 is out of range, using 125"},
        {"TrimStep", "[trim1]\nsrc=LEFT_V\n", "step=200", [] { return (int)Model.trims[0].step; }, 193,
         "[trim1] step=200 is out of range, using 193"},
        {"TrimValues", "[trim1]\nsrc=LEFT_V\n", "value=120,-5,-200",
         [] { return (int)Model.trims[0].value[2]; }, -100,
         "[trim1] value=120,-5,-200 is out of range, using 100"},
        {"SwashMix", "[swash]\ntype=120\n", "ele_mix=150", [] { return (int)Model.swashmix[1]; }, 100,
         "[swash] ele_mix=150 is out of range, using 100"},
        {"CountdownStart", "[timer1]\ntype=countdown\n", "time=99999",
         [] { return (int)Model.timer[0].timer; }, 5940, "[timer1] time=99999 is out of range, using 5940"},
        {"PermanentValue", "[timer2]\ntype=permanent\n", "val=-1", [] { return (int)Model.timer[1].val; }, 0,
         "[timer2] val=-1 is out of range, using 0"},
        {"Channels", "[radio]\n", "num_channels=300", [] { return (int)Model.num_channels; }, 12,
         "[radio] num_channels=300 is out of range, using 12"},
        {"FixedIdAllBits", "[radio]\n", "fixed_id=-1", [] { return (int)(Model.fixed_id == 0xFFFFFFFF); }, 1,
         ""},
        {"FixedIdTooLong", "[radio]\n", "fixed_id=99999999999",
         [] { return (int)(Model.fixed_id == 0xFFFFFFFF); }, 1,
         "[radio] fixed_id=99999999999 is out of range, using 4294967295"},
        {"ProtocolOption", "[radio]\nprotocol=AFHDS-2A\n[protocol_opts]\n", "Servo Hz=1000",
         [] { return (int)Model.proto_opts[1]; }, 400,
         "[protocol_opts] Servo Hz=1000 is out of range, using 400"},
        {"PpmCentre", "[ppm-in]\nmode=stick\n", "centerpw=3000", [] { return (int)Model.ppmin_centerpw; },
         1800, "[ppm-in] centerpw=3000 is out of range, using 1800"},
        {"PpmChannels", "[ppm-in]\nmode=extend\n", "num_channels=9", [] { return Model.num_ppmin & 0x3F; }, 8,
         "[ppm-in] num_channels=9 is out of range, using 8"},
        {"ElementX", "[gui-128x64]\n", "Battery=300,10", [] { return elem_x(0); }, 127,
         "[gui-128x64] Battery=300,10 is out of range, using 127"},
        {"ElementY", "[gui-128x64]\n", "Battery=3,-10", [] { return elem_y(0) * (elem_x(0) == 3); }, 0,
         "[gui-128x64] Battery=3,-10 is out of range, using 0"},
        {"AlarmThreshold", "[radio]\nprotocol=DEVO\n[telemalarm1]\nsource=Volt1\n", "value=1000",
         [] { return (int)Model.telem_alarm_val[0]; }, 999,
         "[telemalarm1] value=1000 is out of range, using 999"},
        // The limits are those of the protocol the file names, wherever it names it.
        {"AlarmThresholdBeforeProtocol", "[telemalarm2]\nsource=Volt1\nvalue=1000\n[radio]\n",
         "protocol=DEVO", [] { return (int)Model.telem_alarm_val[1]; }, 999,
         "[telemalarm2] value=1000 is out of range, using 999"},
        {"AlarmThresholdAtEnd", "[radio]\nprotocol=DEVO\n[telemalarm1]\nsource=Temp1\n", "value=-20",
         [] { return (int)Model.telem_alarm_val[0]; }, -20, ""},
        {"ToggleIcon", "[gui-128x64]\n", "Toggle=1,2,256,4,5,MIX",
         [] { return (int)Model.pagecfg2.elem[0].extra[0]; }, 255,
         "[gui-128x64] Toggle=1,2,256,4,5,MIX is out of range, using 255"},
    };
    // Where a line has several bad numbers, the message names the first correction. For
    // value=120,-5,-200 it says 100, although the third value was also cut to -100. For min=-300
    // it says -250 while the field holds 250, because the sign is not stored.
    for (const Case &c : cases) {
        std::string out = load(std::string("name=x\n") + c.head + c.line + "\n");
        EXPECT_EQ(c.stored(), c.expected) << c.name;
        // An exact comparison, so the message must appear once and alone. An empty printed asks
        // for no output at all, which covers values that lie exactly at an end.
        EXPECT_EQ(out, *c.printed ? std::string("models/model1.ini: ") + c.printed + "\n" : "") << c.name;
    }
}

// The message names the file being read: a template, a layout, or the default layout a model reads.
TEST_F(ModelFile, OutOfRangeMessagesNameTheirFile) {
    write("template/wide.ini", "[mixer]\nsrc=AIL\ndest=Ch1\nscalar=127\n");
    EXPECT_EQ(console([] { CONFIG_ReadTemplate("wide.ini"); }),
              "template/wide.ini: [mixer] scalar=127 is out of range, using 125\n");
    write("layout/far.ini", "[gui-128x64]\nModel=1,64\n");
    EXPECT_EQ(console([] { CONFIG_ReadLayout("layout/far.ini"); }),
              "layout/far.ini: [gui-128x64] Model=1,64 is out of range, using 63\n");
    write("layout/default.ini", "[gui-128x64]\nModel=1,99\n");
    // The model has no elements of its own, so the default layout is read after it. The order of
    // the two messages follows from that, and the second must name the layout and not the model.
    EXPECT_EQ(load("[channel1]\nmax=251\n"),
              "models/model1.ini: [channel1] max=251 is out of range, using 250\n"
              "layout/default.ini: [gui-128x64] Model=1,99 is out of range, using 63\n");
}

TEST_F(ModelFile, LayoutElementsByType) {
    std::string out = load("[gui-128x64]\n"
                           "Toggle=1,2,3,4,5,MIX\n"
                           "Toggle=1,2,3,4,MIX\n"       // four numbers: ignored
                           "Toggle=1,2,3,4,5,\n"        // nothing after the fifth: ignored
                           "Toggle=1,2,3,4,5,Nothing\n" // unknown switch: source 0
                           "Small-box=9,9,1,Timer2\n"   // three numbers: ignored
                           "Small-box=9,9\n"            // no name: ignored
                           "Big-box=10,11,Timer4\n"
                           "V-trim=20,21,3,7,8\n"
                           "H-trim=22,23\n"
                           "Battery=30,31,4,5,6\n"
                           "Bargraph=40,41,!Ch2\n"
                           "[gui-other]\nModel=1,1\n");
    EXPECT_EQ(out, "");
    const struct elem *e = Model.pagecfg2.elem;
    // Ignored lines take no slot, so the second element is the Toggle with the unknown switch.
    // Big-box follows as the third, although seven lines stand before it.
    EXPECT_EQ(elem_type(0), 2);
    EXPECT_EQ(e[0].src, 15);
    EXPECT_EQ(e[0].extra[0], 3);
    EXPECT_EQ(e[0].extra[2], 5);
    EXPECT_EQ(elem_type(1), 2);
    EXPECT_EQ(e[1].src, 0);
    EXPECT_EQ(elem_type(2), 1);
    EXPECT_EQ(e[2].src, 4);
    EXPECT_EQ(elem_type(3), 4);
    // The first number after the coordinates of a trim goes into src, so its place in extra stays
    // 0 and 7 and 8 keep the second and third. Battery has no source, so its three numbers all
    // land in extra.
    EXPECT_EQ(e[3].src, 3);
    EXPECT_EQ(e[3].extra[0], 0);
    EXPECT_EQ(e[3].extra[1], 7);
    EXPECT_EQ(e[3].extra[2], 8);
    EXPECT_EQ(elem_type(4), 5);
    EXPECT_EQ(e[4].src, 0);
    EXPECT_EQ(elem_type(5), 7);
    EXPECT_EQ(e[5].extra[0], 4);
    EXPECT_EQ(e[5].extra[2], 6);
    EXPECT_EQ(elem_type(6), 3);
    EXPECT_EQ(e[6].src, 0) << "an inverted channel is no channel for a bar";
    // Slot 7 is the first free one; an element taken from the gui-other section would have landed
    // there with x and y of 1.
    EXPECT_EQ(elem_x(7) | elem_y(7), 0) << "other gui- sections are ignored";

    std::string many = "[gui-128x64]\n";
    // Makes one element more than the 27 that fit. The last slot must hold number 27, so the
    // surplus line is reported and does not overwrite it.
    for (int i = 1; i <= NUM_ELEMS + 1; i++)
        many += "Model=" + std::to_string(i) + ",1\n";
    EXPECT_EQ(load(many), "No free element available (max = 27)\n");
    EXPECT_EQ(elem_x(NUM_ELEMS - 1), NUM_ELEMS);
}

TEST_F(ModelFile, ChangeDetection) {
    // Not rewritten when nothing changed: the comment survives.
    std::string text = std::string("; my notes\n") + EVERY_KEY;
    load(text);
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    EXPECT_EQ(read("models/model1.ini"), text);

    // Any change is saved, and then counts as saved.
    Model.limits[7].speed = 3;
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);
    CONFIG_SaveModelIfNeeded();
    EXPECT_THAT(read("models/model1.ini"), HasSubstr("[channel8]\nspeed=3\n"));
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);
    Model.trims[0].value[0] = 9;
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);
    // The first value was 1 in the file. Unchanged after being set back means that the model is
    // compared with its saved state and that an edit does not simply set a flag.
    Model.trims[0].value[0] = 1;
    EXPECT_EQ(CONFIG_IsModelChanged(), 0) << "changed back";
}

TEST_F(ModelFile, FailedWriteKeepsOldFileAndModelChanged) {
    load(EVERY_KEY);
    Model.limits[7].speed = 3;
    // The temporary file cannot be made: nothing is replaced.
    std::filesystem::create_directory("models/model1.ini.tmp");
    std::string out = console([] { CONFIG_SaveModelIfNeeded(); });
    EXPECT_EQ(out, "models/model1.ini: Is a directory\nCouldn't open file: models/model1.ini\n");
    EXPECT_EQ(read("models/model1.ini"), EVERY_KEY);
    // The failed save must not record the model as saved, or the change would be lost without
    // another attempt.
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);
    std::filesystem::remove("models/model1.ini.tmp");

    // The file cannot be replaced: reported, no temporary file left behind.
    std::filesystem::rename("models/model1.ini", "models/keep.ini");
    // The target is now a directory with something in it, so the temporary file can be written but
    // cannot take its place. This reaches the later failure, with "write" in place of "open" in
    // the message.
    std::filesystem::create_directories("models/model1.ini/x");
    out = console([] { CONFIG_SaveModelIfNeeded(); });
    EXPECT_EQ(out, "models/model1.ini: Is a directory\nCouldn't write file: models/model1.ini\n");
    // The finished temporary file has to be removed when it cannot be moved into place.
    EXPECT_FALSE(std::filesystem::exists("models/model1.ini.tmp"));
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);

    // The next save tries again.
    std::filesystem::remove_all("models/model1.ini");
    // No new edit is made: the change still pending from the two failures is enough to trigger the
    // write.
    EXPECT_EQ(console([] { CONFIG_SaveModelIfNeeded(); }), "");
    EXPECT_THAT(read("models/model1.ini"), HasSubstr("[channel8]\nspeed=3\n"));
    EXPECT_EQ(CONFIG_IsModelChanged(), 0);
}

TEST_F(ModelFile, UnreadableModelFileIsNotOverwritten) {
    // A link to itself exists but cannot be opened.
    std::filesystem::create_symlink("model3.ini", "models/model3.ini");
    std::string out = console([] { CONFIG_ReadModel(3); });
    EXPECT_THAT(out, HasSubstr("Couldn't open file: models/model3.ini\n"));
    EXPECT_STREQ(Model.name, "Model3");
    out = console([] { CONFIG_SaveModelIfNeeded(); });
    EXPECT_THAT(out, HasSubstr("Not saving model 3"));
    EXPECT_TRUE(std::filesystem::is_symlink("models/model3.ini"));
    // Loading another model lifts the refusal for that one.
    load("name=Fine\n", 4);
    Model.limits[0].speed = 1;
    CONFIG_SaveModelIfNeeded();
    EXPECT_THAT(read("models/model4.ini"), HasSubstr("speed=1"));
}

TEST_F(ModelFile, ResetStartsFromTheDefaultModel) {
    write("models/default.ini", "name=Default\n[radio]\nprotocol=DSMX\n[channel1]\nmax=140\n");
    load("name=Mine\n[radio]\nprotocol=DEVO\n", 5);
    CONFIG_ResetModel();
    EXPECT_EQ(CONFIG_GetCurrentModel(), 5);
    // Settings come from default.ini, but the number stays 5 and the name "Default" is replaced by
    // the one made from that number.
    EXPECT_STREQ(Model.name, "Model5");
    EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
    EXPECT_EQ(Model.limits[0].max, 140);
    // The file of model 5 still holds the old settings, so the reset must count as a change for
    // the save below to write it.
    EXPECT_EQ(CONFIG_IsModelChanged(), 1);
    CONFIG_SaveModelIfNeeded();
    EXPECT_THAT(read("models/model5.ini"),
                HasSubstr("name=Model5\nmixermode=Advanced\n[radio]\nprotocol=DSMX\n"));
    EXPECT_EQ(read("models/default.ini"), "name=Default\n[radio]\nprotocol=DSMX\n[channel1]\nmax=140\n");
}

TEST_F(ModelFile, TemplatesReplaceMixersAndTrimsOnly) {
    load(EVERY_KEY);
    write("template/heli.ini", "template=Heli\n[channel6]\ntemplate=complex\n[mixer]\nsrc=GEAR1\ndest=Ch6\n"
                               "[trim1]\nsrc=RIGHT_H\n[swash]\ntype=140\n");
    EXPECT_EQ(console([] { EXPECT_EQ(CONFIG_ReadTemplate("heli.ini"), 1); }), "");
    EXPECT_STREQ(Model.name, "Every Key");
    EXPECT_EQ(Model.protocol, PROTOCOL_DEVO);
    EXPECT_EQ(Model.timer[0].timer, 300);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 21);
    EXPECT_EQ(Model.limits[0].flags, CH_REVERSE | CH_FAILSAFE_EN)
        << "limit fields other than the defaults stay";
    // EVERY_KEY set max to 120, and the template puts it back to the default 150 although it never
    // mentions channel 1. The reverse and failsafe flags checked above are left alone.
    EXPECT_EQ(Model.limits[0].max, 150);
    ASSERT_EQ(Model.mixers[0].src, 14);
    EXPECT_EQ(Model.mixers[0].dest, 5);
    // The six earlier mixers are gone, not just overwritten from the front: the list ends right
    // after the one from the template.
    EXPECT_EQ(Model.mixers[1].src, 0);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_NONE);
    EXPECT_EQ(Model.trims[0].src, 1);
    // The second trim came from the old model and the template has none, so it must be empty. The
    // swash inversion, 1 | 4 before, goes back to 0 in the same way.
    EXPECT_EQ(Model.trims[1].src, 0);
    EXPECT_EQ(Model.swash_type, SWASH_TYPE_140);
    EXPECT_EQ(Model.swash_invert, 0);

    // A malformed template reports and keeps what it read.
    write("template/bad.ini", "template=Bad\n[trim2]\nsrc=AIL\n[trim1]\nbogus=1\n");
    // The unknown key comes last, after trim2 was read. The return value is 0, yet the source
    // stays set, so a caller cannot take 0 to mean that the model is unchanged.
    std::string out = console([] { EXPECT_EQ(CONFIG_ReadTemplate("bad.ini"), 0); });
    EXPECT_THAT(out, HasSubstr("Failed to parse Model file: template/bad.ini\n"));
    EXPECT_EQ(Model.trims[1].src, 1);
}

TEST_F(ModelFile, TemplateThatCannotBeOpenedOrNamedLeavesTheModel) {
    load(EVERY_KEY);
    // The mixers and trims are cleared for a template, so a name that is refused or cannot be
    // opened has to be noticed before that happens. Comparing the whole record would show a
    // clearing that came too early.
    struct Model before = Model;
    std::string out = console([] { EXPECT_EQ(CONFIG_ReadTemplate("none.ini"), 0); });
    EXPECT_EQ(out, "Failed to parse Model file: template/none.ini\n");
    EXPECT_EQ(memcmp(&Model, &before, sizeof(Model)), 0);
    write("template/x.ini", "[trim1]\nsrc=AIL\n");
    // Covers a parent folder, a subfolder, the bare "..", a backslash and an empty name.
    // template/x.ini does exist, so the refusal is due to the form of the name.
    for (const char *name : {"../models/model1.ini", "sub/x.ini", "..", "a\\b.ini", ""}) {
        out = console([name] { EXPECT_EQ(CONFIG_ReadTemplate(name), 0); });
        EXPECT_THAT(out, HasSubstr("Refusing file name")) << name;
        EXPECT_EQ(memcmp(&Model, &before, sizeof(Model)), 0) << name;
    }
}

TEST_F(ModelFile, TemplatesByIndex) {
    load("");
    std::string out = console([] { EXPECT_EQ(CONFIG_ReadTemplateByIndex(1), 0); });
    EXPECT_EQ(out, "Failed to read dir 'template'\n");
    write("template/a.INI", "[trim1]\nsrc=AIL\n");
    write("template/b.ini", "[trim1]\nsrc=AIL\n");
    write("template/notes.txt", "x\n");
    write("template/ini", "x\n");
    // a.INI and b.ini count whatever the case of the ending; notes.txt and the plain name "ini" do
    // not. Both templates have the same content, because the order in which the folder lists them
    // is not fixed.
    EXPECT_EQ(CONFIG_ReadTemplateByIndex(1), 1);
    EXPECT_EQ(CONFIG_ReadTemplateByIndex(2), 1);
    EXPECT_EQ(Model.trims[0].src, 1);
    out = console([] { EXPECT_EQ(CONFIG_ReadTemplateByIndex(3), 0); });
    EXPECT_EQ(out, "Failed to find template #3\n");
}

TEST_F(ModelFile, LayoutsReplaceLayoutAndQuickPages) {
    write("layout/default.ini", "[gui-128x64]\nBattery=100,1\nquickpage2=Trims\n");
    // A model without elements of its own takes the default layout.
    load("name=A\n");
    EXPECT_EQ(elem_type(0), 7);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 23);
    // One with its own keeps it.
    load("name=B\n[gui-128x64]\nModel=1,1\n");
    // With one element of its own the model takes nothing from the default layout: the second slot
    // stays empty and quick page 2 stays unset.
    EXPECT_EQ(elem_type(0), 6);
    EXPECT_EQ(elem_x(1) | elem_y(1), 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 0);

    // Another model's file gives just its layout.
    write("models/model2.ini", EVERY_KEY);
    EXPECT_EQ(CONFIG_ReadLayout("models/model2.ini"), 1);
    // model2.ini is a complete model, but just its layout and quick pages are taken. The name
    // shows that the rest of the current model was left as it was.
    EXPECT_STREQ(Model.name, "B");
    EXPECT_EQ(elem_type(11), 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], 27);

    // A layout that cannot be opened or named keeps the current one.
    struct PageCfg2 before = Model.pagecfg2;
    std::string out = console([] { EXPECT_EQ(CONFIG_ReadLayout("layout/none.ini"), 0); });
    EXPECT_EQ(out, "Failed to parse Layout file: layout/none.ini\n");
    for (const char *path : {"../x.ini", "/etc/hostname", "layout/..\\x.ini"}) {
        out = console([path] { EXPECT_EQ(CONFIG_ReadLayout(path), 0); });
        EXPECT_THAT(out, HasSubstr("Refusing file name")) << path;
    }
    EXPECT_EQ(memcmp(&Model.pagecfg2, &before, sizeof(before)), 0);

    // A malformed one is reported; what it read stays.
    write("layout/bad.ini", "[gui-128x64]\nModel=5,5\nno separator here\n");
    out = console([] { EXPECT_EQ(CONFIG_ReadLayout("layout/bad.ini"), 0); });
    EXPECT_EQ(out, "Failed to parse Layout file: layout/bad.ini\n");
    // The line without a separator makes the read count as failed, but the element before it has
    // already replaced the old layout.
    EXPECT_EQ(elem_x(0), 5);
}

TEST_F(ModelFile, Icons) {
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_HELI), "modelico/heli.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_PLANE), "modelico/plane.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_MULTI), "modelico/multi.bmp");

    load("type=multi\n");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/multi.bmp");
    load("icon=mine.bmp\n");
    // A model that names an icon does not fall back to the picture for its type: while the file is
    // missing it gets the noicon picture, and the next check finds the real one as soon as it
    // exists.
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "media/noicon.bmp");
    write("modelico/mine.bmp", "BM");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/mine.bmp");
    // The record holds "modelico/mine.bmp", but the folder is left out when writing; otherwise the
    // next load would refuse the slash in the name.
    EXPECT_THAT(save(), HasSubstr("icon=mine.bmp\n"));

    char name[sizeof(Model.icon)];
    CONFIG_ParseIconName(name, "averyveryverylongname.bmp");
    // The folder counts towards the length: 9 characters for "modelico/" leave room for 14 of the
    // name.
    EXPECT_STREQ(name, "modelico/averyveryveryl");

    for (const char *bad : {"../tx.ini", "a/b.bmp", "a\\b.bmp", "..bmp"}) {
        std::string out = load(std::string("icon=") + bad + "\n");
        EXPECT_THAT(out, HasSubstr("Refusing file name"));
        EXPECT_THAT(out, HasSubstr("Failed to parse Model file"));
        // The icon must stay empty, since even part of a refused path would be used later to open
        // a picture.
        EXPECT_STREQ(Model.icon, "") << bad;
    }
    // An unknown word gives the helicopter type and a message, so a caller cannot detect the
    // mistake from the return value.
    EXPECT_EQ(console([] { EXPECT_EQ(CONFIG_ParseModelType("boat"), MODELTYPE_HELI); }),
              "Unknown model type: boat\n");
    EXPECT_EQ(CONFIG_ParseModelType("Plane"), MODELTYPE_PLANE);
}

TEST_F(ModelFile, WrittenUntranslatedWhileTranslationWorksAround) {
    // Translates words that also occur in model files. If translation were active while reading,
    // "AIL" would be compared with "QUE" and not be found; while writing, the file would depend on
    // the user's language.
    write("language/lang.de", "Deutsch\n:None\nKein\n:Ch\nK\n:AIL\nQUE\n:Timers\nUhren\n");
    CONFIG_ReadLang(1);
    load("[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\n"
         "[gui-128x64]\nSmall-box=1,1,Ch3\nquickpage1=Timers\n");
    EXPECT_EQ(Model.mixers[0].src, 1) << "read with translation off";
    std::string file = save();
    EXPECT_THAT(file, HasSubstr("src=AIL\ndest=Ch1\n"));
    EXPECT_THAT(file, HasSubstr("switch=None\n"));
    EXPECT_THAT(file, HasSubstr("Small-box=1,1,Ch3\nquickpage1=Timers\n"));
    EXPECT_STREQ(_tr("None"), "Kein") << "translation is back on";
    // The language is global and this fixture has no TearDown of its own that resets it, so the
    // test returns to English itself.
    CONFIG_ReadLang(0);
}

TEST_F(ModelFile, NamesAreCutToTheirFields) {
    load("name=A name that is far too long for it\n[virtchan1]\nname=LongVirtualName\n");
    EXPECT_STREQ(Model.name, "A name that is far too");
    EXPECT_STREQ(Model.virtname[0], "LongVirtu");
    // A cut that ends in a space drops it, as reading the saved name back would.
    load("name=A name that is far to long\nicon=a picture lon x.bmp\n[virtchan2]\nname=Mix1 GPS Time\n");
    // The first 22 characters of the name end in a space, which is dropped and leaves 21. For the
    // icon the 14 characters that fit end the same way, and for the virtual channel the 9.
    EXPECT_STREQ(Model.name, "A name that is far to");
    EXPECT_STREQ(Model.icon, "modelico/a picture lon");
    EXPECT_STREQ(Model.virtname[1], "Mix1 GPS");
    // A record edited without terminators still writes terminated names.
    memset(Model.name, 'x', sizeof(Model.name));
    memset(Model.virtname[1], 'y', VIRTNAME_LEN);
    std::string file = save();
    EXPECT_THAT(file, HasSubstr("name=" + std::string(23, 'x') + "\n"));
    EXPECT_THAT(file, HasSubstr("[virtchan2]\nname=" + std::string(9, 'y') + "\n"));
}
