// A model of the CC2500 on the sim host's bus, and the bus frames read back as CC2500
// operations, for the tests of the protocols on that chip.
#pragma once

#include "protocol/harness.h"

#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<u8>;
using Ops = std::vector<std::string>;

// ---- Reading the bus ----

inline const char *strobe_name(u8 b) {
    switch (b) {
    case 0x30:
        return "SRES";
    case 0x33:
        return "SCAL";
    case 0x34:
        return "SRX";
    case 0x35:
        return "STX";
    case 0x36:
        return "SIDLE";
    case 0x3A:
        return "SFRX";
    case 0x3B:
        return "SFTX";
    default:
        return nullptr;
    }
}

inline std::string hex2(u8 v) {
    char b[3];
    snprintf(b, sizeof b, "%02x", v);
    return b;
}

// One CC2500 frame as text: "w 0a 1e" (register write), "r 7b" (read), "fifo <bytes>" (the
// transmit FIFO loaded), "rxfifo <n>" (n bytes read from the receive FIFO), or a strobe name.
inline std::string op(const BusFrame &f) {
    if (f.out.empty()) return "?";
    u8 a = f.out[0];
    if (f.out.size() == 1 && strobe_name(a)) return strobe_name(a);
    if (a == 0x7F) return "fifo " + hex(Bytes(f.out.begin() + 1, f.out.end()));
    if (a == 0xFF) return "rxfifo " + std::to_string(f.out.size() - 1);
    if ((a & 0x80) && f.out.size() == 2) return "r " + hex2(a & 0x7F);
    if (!(a & 0xC0) && f.out.size() == 2) return "w " + hex2(a) + " " + hex2(f.out[1]);
    return "? " + hex(f.out);
}

inline Ops ops(const std::vector<BusFrame> &frames) {
    Ops v;
    for (const BusFrame &f : frames)
        if (f.module == CC2500) v.push_back(op(f));
    return v;
}

inline Ops cat(std::initializer_list<Ops> parts) {
    Ops v;
    for (const Ops &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

inline std::string w(u8 reg, u8 val) {
    return "w " + hex2(reg) + " " + hex2(val);
}

// The packets loaded and sent, in order.
inline std::vector<Bytes> tx_packets(const std::vector<BusFrame> &frames) {
    std::vector<Bytes> v;
    for (const BusFrame &f : frames)
        if (f.module == CC2500 && !f.out.empty() && f.out[0] == 0x7F)
            v.emplace_back(f.out.begin() + 1, f.out.end());
    return v;
}

inline std::string join(const Ops &o) {
    std::string s;
    for (const std::string &x : o)
        s += x + "\n";
    return s;
}

// ---- A CC2500 model ----

// Registers that keep what is written, calibration results that depend on the channel, a
// receive FIFO handing out one queued frame at each RXBYTES read, and the packets sent with
// the channel they went out on.
class FakeCc2500 : public SimChip {
  public:
    u8 regs[0x40] = {};
    std::deque<Bytes> rx;
    int rxbytes = -1; // what RXBYTES reads for a frame; -1 for its length
    int rxbytes_reads = 0;
    struct Sent {
        u8 channel;
        Bytes packet;
    };
    std::vector<Sent> sent;

    FakeCc2500() { SIM_SpiSetChip(this); }
    ~FakeCc2500() override { SIM_SpiSetChip(nullptr); }
    // What calibrating channel ch leaves in FSCAL3, FSCAL2, FSCAL1.
    static u8 fscal(int reg, u8 ch) { return reg == 0 ? 0x80 | (ch >> 2) : reg == 1 ? ch ^ 0x3C : ch; }

    void select(int module, bool selected) override {
        if (module == CC2500 && selected) pos = 0;
    }
    u8 xfer(int module, u8 out) override {
        if (module != CC2500) return out;
        if (pos++ == 0) {
            addr = out & 0x3F;
            reading = out & 0x80;
            burst = out & 0x40;
            if (addr >= 0x30 && !reading && !burst && addr != 0x3E && addr != 0x3F) strobe(addr);
            return 0x0F;
        }
        if (reading) {
            if (addr == 0x3F) return rx_pos < cur.size() ? cur[rx_pos++] : 0;
            if (addr == 0x3B && burst) {
                rxbytes_reads++;
                cur.clear();
                rx_pos = 0;
                if (rx.empty()) return 0;
                cur = rx.front();
                rx.pop_front();
                return rxbytes >= 0 ? (u8)rxbytes : (u8)cur.size();
            }
            return regs[addr];
        }
        if (addr == 0x3F)
            tx.push_back(out);
        else
            regs[addr] = out;
        return 0;
    }

  private:
    int pos = 0;
    u8 addr = 0;
    bool reading = false, burst = false;
    Bytes tx, cur;
    size_t rx_pos = 0;
    void strobe(u8 s) {
        switch (s) {
        case 0x33:
            for (int r = 0; r < 3; r++)
                regs[0x23 + r] = fscal(r, regs[0x0A]);
            break;
        case 0x35:
            sent.push_back(Sent{regs[0x0A], tx});
            break;
        case 0x3B:
            tx.clear();
            break;
        default:
            break;
        }
    }
};
