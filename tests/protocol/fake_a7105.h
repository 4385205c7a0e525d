// A model of the A7105 on the sim host's bus, and the bus frames read back as A7105 accesses,
// for the tests of the protocols on that chip.
#pragma once

#include "protocol/harness.h"

#include <deque>
#include <string>
#include <vector>

using Bytes = std::vector<u8>;

// One A7105 access: a register write ('W'), a register read ('R', the three-wire bytes) or a
// strobe ('S', the command in `reg`).
struct A7Access {
    char kind;
    u8 reg;
    Bytes data;
    bool operator==(const A7Access &) const = default;
};
inline A7Access W(u8 reg, Bytes data) {
    return A7Access{'W', reg, data};
}
inline A7Access R(u8 reg, Bytes data) {
    return A7Access{'R', reg, data};
}
inline A7Access S(u8 strobe) {
    return A7Access{'S', strobe, {}};
}

// A frame may start with strobes (the FIFO load begins with one) before its register byte.
inline std::vector<A7Access> a7_accesses(const std::vector<BusFrame> &frames) {
    std::vector<A7Access> v;
    for (const BusFrame &f : frames) {
        if (f.module != A7105) continue;
        size_t i = 0;
        while (i < f.out.size() && (f.out[i] & 0x80))
            v.push_back(S(f.out[i++]));
        if (i == f.out.size()) continue;
        u8 a = f.out[i];
        if (a & A7105_READ)
            v.push_back(R(a & 0x3F, f.read3));
        else
            v.push_back(W(a & 0x3F, Bytes(f.out.begin() + i + 1, f.out.end())));
    }
    return v;
}

inline std::string print(const std::vector<A7Access> &v) {
    std::string s;
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "x" + std::string.
    for (const A7Access &a : v) {
        s.append(1, a.kind).append(" ").append(hex({a.reg}));
        if (!a.data.empty()) s.append(" ").append(hex(a.data));
        s.append("\n");
    }
    return s;
}

// What went on the air: the FIFO load, the channel tuned after it, the TX strobe.
struct Sent {
    u8 ch;
    Bytes data;
};
inline std::vector<Sent> a7_sent(const std::vector<BusFrame> &frames) {
    std::vector<Sent> v;
    Bytes fifo;
    u8 ch = 0;
    bool loaded = false;
    for (const A7Access &a : a7_accesses(frames)) {
        if (a.kind == 'W' && a.reg == A7105_05_FIFO_DATA) {
            fifo = a.data;
            loaded = true;
        } else if (a.kind == 'W' && a.reg == A7105_0F_PLL_I && a.data.size() == 1) {
            ch = a.data[0];
        } else if (a.kind == 'S' && a.reg == A7105_TX && loaded) {
            v.push_back(Sent{ch, fifo});
            loaded = false;
        }
    }
    return v;
}

inline int count(const std::vector<A7Access> &v, const A7Access &a) {
    int n = 0;
    for (const A7Access &x : v)
        n += x == a;
    return n;
}

// A small model of an A7105: registers that keep what was written, calibrations that end at
// once (or never, or reporting a failure), and one received frame handed out per receive
// strobe, readable (with its MODE value) until the next one.
class FakeA7105 : public SimChip {
  public:
    struct Rx {
        u8 mode;
        Bytes frame;
    };
    FakeA7105() { SIM_SpiSetChip(this); }
    ~FakeA7105() override { SIM_SpiSetChip(nullptr); }

    u8 regs[0x40] = {};
    bool calc_stuck = false; // CALC keeps what was written: no calibration ever ends
    int bad_vco = 0;         // this many VCO checks report a failed calibration
    u8 idle_mode = 0x00;     // MODE after a receive window without a frame
    std::deque<Rx> rx;
    int fifo_reads = 0;

    void select(int module, bool selected) override {
        if (module == A7105 && selected) first = true;
    }
    u8 xfer(int module, u8 out) override {
        if (module != A7105) return out;
        if (first) {
            if (out & 0x80) {
                strobe(out);
                return 0;
            }
            first = false;
            addr = out & 0x3F;
            return 0;
        }
        if (addr == A7105_05_FIFO_DATA)
            tx_fifo.push_back(out);
        else
            regs[addr] = out;
        return 0;
    }
    u8 read3wire(int module) override {
        if (module != A7105) return 0;
        switch (addr) {
        case A7105_00_MODE:
            return cur.mode;
        case A7105_02_CALC:
            return calc_stuck ? regs[A7105_02_CALC] : 0;
        case A7105_05_FIFO_DATA:
            fifo_reads++;
            return rx_pos < cur.frame.size() ? cur.frame[rx_pos++] : 0;
        case A7105_22_IF_CALIB_I:
            return 0;
        case A7105_25_VCO_SBCAL_I:
            return bad_vco > 0 ? (bad_vco--, A7105_MASK_VBCF) : 0;
        default:
            return regs[addr];
        }
    }

  private:
    bool first = false;
    u8 addr = 0;
    Bytes tx_fifo;
    Rx cur{0, {}};
    size_t rx_pos = 0;

    void strobe(u8 s) {
        switch (s) {
        case A7105_RST_WRPTR:
            tx_fifo.clear();
            break;
        case A7105_RST_RDPTR:
            rx_pos = 0;
            break;
        case A7105_RX:
            if (rx.empty()) {
                cur = Rx{idle_mode, {}};
            } else {
                cur = rx.front();
                rx.pop_front();
            }
            rx_pos = 0;
            break;
        default:
            break;
        }
    }
};
