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

// Bars number output channels from 1 (value boxes from BOX_CHAN_FIRST).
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
        if (!ELEM_USED(&e)) break;
        switch (ELEM_TYPE(&e)) {
        case ELEM_TOGGLE:
            map_inp(chmap, &e.src);
            break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            _map_inp(chmap, &e.src, BOX_CHAN_FIRST);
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
