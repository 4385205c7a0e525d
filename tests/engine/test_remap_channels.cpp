// Channel-order remapping: every function keeps its mixers and settings on the channel the
// new protocol expects, and the way back restores the model exactly.
#include "engine_fixture.h"

#include "datalog.h"
#include "protocol/protocol.h"
#include "remap_channels.h"

#include <string>
#include <vector>

namespace {
using Remap = Engine;

enum { ELEM_SMALLBOX = 0, ELEM_BIGBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_HTRIM, ELEM_MODELICO };

void set_elem(int slot, int type, int x, int y, u8 src) {
    struct elem &e = Model.pagecfg2.elem[slot];
    u32 word = x | (y << 9) | (type << 18);
    e.blob[0] = word & 0xFF;
    e.blob[1] = (word >> 8) & 0xFF;
    e.blob[2] = (word >> 16) & 0xFF;
    e.src = src;
}

bool logged(int item) {
    return Model.datalog.source[item / 8] & (1 << (item % 8));
}

// One protocol of each channel order.
struct Order {
    const char *name;
    enum Protocols protocol;
    const u8 *map;
};
const Order orders[] = {
    {"EATRG", PROTOCOL_DEVO, EATRG},
    {"TAERG", PROTOCOL_DSMX, TAERG},
    {"AETRG", PROTOCOL_FRSKYX, AETRG},
};

// A model that touches every reference the remap moves, and some it must leave alone.
void build_busy_model(enum Protocols protocol) {
    clear_model();
    Model.protocol = protocol;
    Model.num_channels = 8;
    for (int ch = 0; ch < 7; ch++) {
        Model.templates[ch] = ch == 5 ? MIXERTEMPLATE_SIMPLE : MIXERTEMPLATE_COMPLEX;
        struct Limit &l = Model.limits[ch];
        l.flags = ch & 1 ? CH_REVERSE : CH_FAILSAFE_EN;
        l.max = 100 + ch;
        l.min = 110 + ch;
        l.servoscale = 90 + ch;
        l.subtrim = (s16)(-10 * ch);
        l.speed = (u8)ch;
        l.failsafe = (s8)(ch * 3);
    }
    Model.limits[2].safetysw = 0x80 | INP_GEAR0;
    Model.limits[2].safetyval = -200;
    Model.templates[12] = MIXERTEMPLATE_COMPLEX;
    int n = 0;
    // Each channel's own stick, two mixers on some, one reading another channel.
    const u8 stick[5] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    for (int ch = 0; ch < 5; ch++) {
        Model.mixers[n++] = make_mixer(stick[ch], ch, MUX_REPLACE, 100 - ch);
        if (ch % 2 == 0) Model.mixers[n++] = make_mixer(INP_AUX4, ch, MUX_ADD, 10 + ch, 0, INP_MIX1);
    }
    Model.mixers[n++] = make_mixer(21, 5, MUX_REPLACE, 50);        // Ch6 reads Ch1
    Model.mixers[n++] = make_mixer(0x80 | 23, 6, MUX_REPLACE);     // Ch7 reads !Ch3
    Model.mixers[n++] = make_mixer(24, 12, MUX_REPLACE, 0, 0, 22); // Virt1 reads Ch4 while Ch2
    MIXER_SetMixers(nullptr, 0);

    Model.safety[0] = 1;
    Model.safety[21] = 2; // Ch1
    Model.safety[23] = 1; // Ch3
    Model.safety[26] = 3; // Ch6
    Model.safety[INP_THROTTLE] = 1;
    DATALOG_ApplyMask(DLOG_CHANNELS + 0, 1);
    DATALOG_ApplyMask(DLOG_CHANNELS + 3, 1);
    DATALOG_ApplyMask(DLOG_CHANNELS + 7, 1);
    DATALOG_ApplyMask(DLOG_INPUTS + 2, 1);

    Model.trims[0].src = INP_ELEVATOR;
    Model.trims[1].src = 21;        // Ch1
    Model.trims[2].src = 25;        // Ch5
    Model.trims[3].src = 0x80 | 22; // !Ch2, never matches
    Model.trims[4].src = 27;        // Ch7
    Model.trims[4].sw = INP_MIX0;
    Model.timer[0].src = 23;        // Ch3
    Model.timer[0].resetsrc = 22;   // Ch2
    Model.timer[1].src = 0x80 | 23; // !Ch3
    Model.timer[2].src = INP_THROTTLE;

    set_elem(0, ELEM_TOGGLE, 10, 5, 23);
    set_elem(1, ELEM_SMALLBOX, 20, 5, 63); // Ch1
    set_elem(2, ELEM_BIGBOX, 30, 5, 67);   // Ch5
    set_elem(3, ELEM_SMALLBOX, 40, 5, 3);  // timer 3
    set_elem(4, ELEM_BAR, 50, 5, 1);       // Ch1
    set_elem(5, ELEM_BAR, 60, 5, 6);       // Ch6
    set_elem(6, ELEM_VTRIM, 70, 5, 3);     // trim 3
    set_elem(7, ELEM_MODELICO, 0, 20, 23); // shows no source
    set_elem(8, ELEM_TOGGLE, 0, 0, 0);     // free: the layout ends here
    Model.pagecfg2.elem[9] = Model.pagecfg2.elem[0];

    Model.num_ppmin = (PPM_IN_TRAIN1 << 6) | 4;
    Model.train_sw = INP_GEAR1;
    for (int i = 0; i < 4; i++)
        Model.ppm_map[i] = (s8)i;
}

// (src, scalar) of each mixer of destination `dest`.
std::vector<std::pair<int, int>> mixers_of(int dest) {
    std::vector<std::pair<int, int>> out;
    for (const struct Mixer &m : Model.mixers)
        if ((m.src & 0x7F) && m.dest == dest) out.push_back({m.src, m.scalar});
    return out;
}
using MixerList = std::vector<std::pair<int, int>>;
} // namespace

TEST_F(Remap, FromEatrgToTaergSwapsCh1AndCh3) {
    build_busy_model(PROTOCOL_DEVO);
    const struct Model before = Model;
    Model.protocol = PROTOCOL_DSM2;
    RemapChannelsForProtocol(EATRG);

    // Throttle's mixers, template, limits, safety and data-log bit now on Ch1; elevator's on Ch3.
    EXPECT_EQ(mixers_of(0), (MixerList{{INP_THROTTLE, 98}, {INP_AUX4, 12}}));
    EXPECT_EQ(mixers_of(2), (MixerList{{INP_ELEVATOR, 100}, {INP_AUX4, 10}}));
    EXPECT_EQ(mixers_of(1), (MixerList{{INP_AILERON, 99}}));
    EXPECT_EQ(mixers_of(3), (MixerList{{INP_RUDDER, 97}}));
    EXPECT_EQ(mixers_of(4), (MixerList{{INP_GEAR1, 96}, {INP_AUX4, 14}}));
    for (auto [from, to] : {std::pair{0, 2}, {2, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}) {
        EXPECT_EQ(memcmp(&Model.limits[to], &before.limits[from], sizeof(struct Limit)), 0) << from;
        EXPECT_EQ(Model.templates[to], before.templates[from]) << from;
        EXPECT_EQ(Model.safety[21 + to], before.safety[21 + from]) << from;
    }
    EXPECT_EQ(Model.limits[0].safetysw, 0x80 | INP_GEAR0);
    EXPECT_EQ(Model.limits[0].safetyval, -200);
    EXPECT_FALSE(logged(DLOG_CHANNELS + 0));
    EXPECT_TRUE(logged(DLOG_CHANNELS + 2));
    EXPECT_TRUE(logged(DLOG_CHANNELS + 3));
    EXPECT_TRUE(logged(DLOG_CHANNELS + 7));
    EXPECT_TRUE(logged(DLOG_INPUTS + 2));

    // Sources that read channels, safety entries of inputs and "Auto" keep their numbers.
    EXPECT_EQ(mixers_of(5), (MixerList{{21, 50}}));
    EXPECT_EQ(mixers_of(6), (MixerList{{0x80 | 23, 100}}));
    EXPECT_EQ(mixers_of(12), (MixerList{{24, 0}}));
    EXPECT_EQ(Model.safety[0], 1);
    EXPECT_EQ(Model.safety[INP_THROTTLE], 1);

    // Trims, timers and the main page follow the function.
    EXPECT_EQ(Model.trims[0].src, INP_ELEVATOR);
    EXPECT_EQ(Model.trims[1].src, 23);
    EXPECT_EQ(Model.trims[2].src, 25);
    EXPECT_EQ(Model.trims[3].src, 0x80 | 22);
    EXPECT_EQ(Model.trims[4].sw, INP_MIX0);
    EXPECT_EQ(Model.timer[0].src, 21);
    EXPECT_EQ(Model.timer[0].resetsrc, 22);
    EXPECT_EQ(Model.timer[1].src, 0x80 | 23);
    EXPECT_EQ(Model.timer[2].src, INP_THROTTLE);
    const u8 elem_src[] = {21, 65, 67, 3, 3, 6, 3, 23, 0, 23};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Model.pagecfg2.elem[i].src, elem_src[i]) << "element " << i;
    // The trainer's inputs replace the channels of the same functions.
    const s8 ppm_map[] = {2, 1, 0, 3, -1};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Model.ppm_map[i], ppm_map[i]) << "PPM " << i;
}

TEST_F(Remap, FromTaergToAetrgRotatesThreeChannels) {
    build_busy_model(PROTOCOL_DSMX);
    const struct Model before = Model;
    Model.protocol = PROTOCOL_FLYSKY;
    RemapChannelsForProtocol(TAERG);
    // Throttle Ch1 -> Ch3, aileron Ch2 -> Ch1, elevator Ch3 -> Ch2.
    for (auto [from, to] : {std::pair{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4}}) {
        EXPECT_EQ(memcmp(&Model.limits[to], &before.limits[from], sizeof(struct Limit)), 0) << from;
        EXPECT_EQ(Model.templates[to], before.templates[from]) << from;
    }
    EXPECT_EQ(mixers_of(0), (MixerList{{INP_AILERON, 99}}));
    EXPECT_EQ(mixers_of(1), (MixerList{{INP_THROTTLE, 98}, {INP_AUX4, 12}}));
    EXPECT_EQ(mixers_of(2), (MixerList{{INP_ELEVATOR, 100}, {INP_AUX4, 10}}));
    EXPECT_EQ(Model.timer[0].src, 22);
    EXPECT_EQ(Model.timer[0].resetsrc, 21);
}

TEST_F(Remap, EveryOrderAndBackRestoresTheModelByteForByte) {
    for (const Order &from : orders) {
        for (const Order &to : orders) {
            build_busy_model(from.protocol);
            const struct Model before = Model;
            Model.protocol = to.protocol;
            RemapChannelsForProtocol(from.map);
            if (from.map != to.map) {
                EXPECT_NE(memcmp(&before, &Model, sizeof Model), 0) << from.name << " to " << to.name;
            }
            Model.protocol = from.protocol;
            RemapChannelsForProtocol(to.map);
            EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0)
                << from.name << " to " << to.name << " and back";
        }
    }
}

TEST_F(Remap, WithoutAChannelOrderNothingChanges) {
    // Not the five functions: two channels would land on one.
    static const u8 not_an_order[5] = {INP_AILERON, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_GEAR1};
    struct Case {
        enum Protocols protocol;
        const u8 *oldmap;
    };
    for (Case c : {Case{PROTOCOL_PPM, EATRG}, Case{PROTOCOL_USBHID, TAERG}, Case{PROTOCOL_NONE, AETRG},
                   Case{PROTOCOL_DSMX, nullptr}, Case{PROTOCOL_DSMX, TAERG}, Case{PROTOCOL_HM830, TAERG},
                   Case{(enum Protocols)200, EATRG}, Case{PROTOCOL_DSMX, not_an_order}}) {
        build_busy_model(PROTOCOL_DSMX);
        // An unordered list shows that not even the compaction ran.
        std::swap(Model.mixers[0], Model.mixers[3]);
        const struct Model before = Model;
        Model.protocol = c.protocol;
        RemapChannelsForProtocol(c.oldmap);
        Model.protocol = before.protocol;
        EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0) << "protocol " << (int)c.protocol;
    }
}

TEST_F(Remap, TheRemappedModelFliesTheSame) {
    build_busy_model(PROTOCOL_DEVO);
    Model.num_ppmin = 0;
    gui.elevator = 8, gui.aileron = 3, gui.throttle = 1, gui.rudder = 7, gui.gear = 1;
    MIXER_CalcChannels();
    s32 before[5];
    for (int i = 0; i < 5; i++)
        before[i] = Channels[i];

    Model.protocol = PROTOCOL_DSMX;
    RemapChannelsForProtocol(EATRG);
    MIXER_Init();
    MIXER_CalcChannels();
    // DSMX: throttle, aileron, elevator, rudder, gear.
    const int from[5] = {2, 1, 0, 3, 4};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Channels[i], before[from[i]]) << "Ch" << i + 1;
}
