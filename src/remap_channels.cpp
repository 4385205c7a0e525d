// Channel-order remapping.
//
// Protocols expect elevator, aileron, throttle, rudder and gear on different channels among
// the first five. A change of order moves the functions, not the numbers: the mixers, the
// per-channel settings and every reference to one of those channels follow the function.
#include "remap_channels.h"

#include "config/model.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"

#include <cstring>

namespace {
constexpr int MAPPED = PROTO_MAP_LEN; // channels 1-5 have a function in every order

// Main-page element types whose source names an output channel.
enum {
    ELEM_SMALLBOX = 0,
    ELEM_BIGBOX = 1,
    ELEM_TOGGLE = 2,
    ELEM_BAR = 3,
    ELEM_TYPES = 9,
};
// Value boxes number output channels from 63 (Ch1), bars from 1.
constexpr int BOX_CHANNEL_BASE = 63;
constexpr int BAR_CHANNEL_BASE = 1;

void _map_inp(unsigned *chmap, u8 *val, int offset) {
    for (int i = 0; i < MAPPED; i++) {
        if (*val == offset + i) {
            *val = (u8)(offset + chmap[i]);
            return;
        }
    }
}

// Moves the sources Ch1-Ch5; an inverted source never matches.
void map_inp(unsigned *chmap, u8 *val) {
    _map_inp(chmap, val, SRC_CHANNEL_BASE);
}

// The element's position word: x in bits 0-8, y in bits 9-17, the type in bits 18-21.
u32 elem_word(const struct elem &e) {
    return e.blob[0] | (e.blob[1] << 8) | (e.blob[2] << 16) | ((u32)e.src << 24);
}

int elem_type(const struct elem &e) {
    return (elem_word(e) >> 18) & 0x0F;
}

// The layout ends at the first free element (x = y = 0) or one of no known type.
bool elem_ends_layout(const struct elem &e) {
    return (elem_word(e) & 0x3FFFF) == 0 || elem_type(e) >= ELEM_TYPES;
}

bool datalog_bit(const u8 *source, int idx) {
    return source[idx / 8] & (1 << (idx % 8));
}
} // namespace

void RemapChannelsForProtocol(const u8 *oldmap) {
    unsigned p = (unsigned)Model.protocol;
    const u8 *newmap = p < PROTOCOL_COUNT ? ProtocolChannelMap[p] : nullptr;
    if (!oldmap || !newmap || oldmap == newmap || memcmp(oldmap, newmap, MAPPED) == 0) return;

    unsigned chmap[MAPPED];
    unsigned taken = 0;
    for (int i = 0; i < MAPPED; i++) {
        chmap[i] = 0;
        for (int j = 0; j < MAPPED; j++) {
            if (newmap[j] == oldmap[i]) {
                chmap[i] = j;
                break;
            }
        }
        taken |= 1u << chmap[i];
    }
    // Two channels on one place would overwrite each other's settings: orders that are not
    // the same five functions are left alone.
    if (taken != (1u << MAPPED) - 1) return;

    // Every used mixer, not only those before the first free entry: the compaction below
    // keeps all of them.
    for (struct Mixer &m : Model.mixers)
        if (SRC_NUM(m.src) != 0 && m.dest < MAPPED) m.dest = (u8)chmap[m.dest];

    u8 templates[MAPPED];
    struct Limit limits[MAPPED];
    u8 safety[MAPPED];
    u8 logged[MAPPED];
    for (int i = 0; i < MAPPED; i++) {
        templates[i] = Model.templates[i];
        limits[i] = Model.limits[i];
        safety[i] = Model.safety[SRC_CHANNEL_BASE + i];
        logged[i] = datalog_bit(Model.datalog.source, DLOG_CHANNELS + i);
    }
    for (int i = 0; i < MAPPED; i++) {
        unsigned to = chmap[i];
        Model.templates[to] = templates[i];
        Model.limits[to] = limits[i];
        Model.safety[SRC_CHANNEL_BASE + to] = safety[i];
        DATALOG_ApplyMask(DLOG_CHANNELS + to, logged[i]);
    }

    for (struct Trim &t : Model.trims) {
        map_inp(chmap, &t.src);
        map_inp(chmap, &t.sw);
    }
    for (struct Timer &t : Model.timer) {
        map_inp(chmap, &t.src);
        map_inp(chmap, &t.resetsrc);
    }
    for (struct elem &e : Model.pagecfg2.elem) {
        if (elem_ends_layout(e)) break;
        switch (elem_type(e)) {
        case ELEM_TOGGLE:
            map_inp(chmap, &e.src);
            break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            _map_inp(chmap, &e.src, BOX_CHANNEL_BASE);
            break;
        case ELEM_BAR:
            _map_inp(chmap, &e.src, BAR_CHANNEL_BASE);
            break;
        default:
            break;
        }
    }
    // A trainer that replaces output channels names them by index: they follow their
    // functions too, or the student's elevator stick would take over whatever function now
    // sits on the elevator's old channel.
    if (PPMin_Mode() == PPM_IN_TRAIN1) {
        for (s8 &ch : Model.ppm_map)
            if (ch >= 0 && ch < MAPPED) ch = (s8)chmap[ch];
    }

    MIXER_SetMixers(nullptr, 0);
}
