/*
 * Plays the radio chip on the simulated SPI bus, one chip-select frame at a time. select() rewinds
 * the byte counter, xfer() takes the first byte as the command and answers reads straight away,
 * and the bytes of other commands gather in cur until deselect lets finish() apply them. Payloads
 * end up in sent, and status carries their outcome back to the driver. nrf_ops() works apart from
 * the chip, on recorded bus frames.
 */
#include "protocol/fake_nrf.h"

#include "target/common/emu/sim/sim.h"

FakeNrf::FakeNrf() {
    SIM_SpiSetChip(this);
    // Width code 3 means 5 address bytes, so a payload sent before the driver sets SETUP_AW is
    // still logged with a full address.
    regs[NRF24L01_03_SETUP_AW][0] = 3;
}
FakeNrf::~FakeNrf() {
    SIM_SpiSetChip(nullptr);
}

void FakeNrf::select(int module, bool selected) {
    if (module != NRF24L01) return;
    if (selected) {
        pos = 0;
        cur.clear();
    } else if (pos > 0) {
        finish();
    }
}

u8 FakeNrf::xfer(int module, u8 out) {
    if (module != NRF24L01) return out;
    u8 st = (u8)(status | (bank1 ? 0x80 : 0));
    if (pos++ == 0) {
        cmd = out;
        return st;
    }
    if (cmd < 0x20) { // register read
        u8 reg = cmd & 0x1F;
        if (reg == NRF24L01_07_STATUS) return st;
        // pos has already moved past this byte, so the first data byte sees pos 2 and reads index
        // 0; beyond the fifth the answer is 0.
        return pos - 2 < 5 ? regs[reg][pos - 2] : 0;
    }
    if (cmd == NRF24L01_61_RX_PAYLOAD) return (size_t)(pos - 2) < rx.size() ? rx[pos - 2] : 0;
    if (cmd == NRF24L01_60_R_RX_PL_WID) return rx_width >= 0 ? (u8)rx_width : (u8)rx.size();
    cur.push_back(out);
    return 0;
}

void FakeNrf::finish() {
    if (cmd >= 0x20 && cmd < 0x40) {
        u8 reg = cmd & 0x1F;
        // In bank 1 a write is only logged, so the ordinary registers and STATUS keep their
        // values.
        if (bank1) {
            std::vector<u8> w{reg};
            w.insert(w.end(), cur.begin(), cur.end());
            bank1_writes.push_back(w);
            return;
        }
        if (reg == NRF24L01_07_STATUS) {
            // Writing ones clears just the three interrupt bits: status 0x2E written with 0x70
            // becomes 0x0E.
            if (!cur.empty()) status &= (u8) ~(cur[0] & 0x70);
            return;
        }
        if (reg == NRF24L01_08_OBSERVE_TX) return; // read only
        if (reg == NRF24L01_05_RF_CH)
            regs[NRF24L01_08_OBSERVE_TX][0] &= 0x0F; // a new channel clears the loss count
        for (size_t i = 0; i < cur.size() && i < 5; i++)
            regs[reg][i] = cur[i];
    } else if (cmd == NRF24L01_A0_TX_PAYLOAD || cmd == NRF24L01_B0_TX_PYLD_NOACK) {
        // Code 2 gives 4 bytes and code 3 gives 5; the cap keeps the copy below inside the
        // five-byte row.
        size_t aw = regs[NRF24L01_03_SETUP_AW][0] + 2u;
        if (aw > 5) aw = 5;
        sent.push_back(Packet{cur, regs[NRF24L01_05_RF_CH][0],
                              std::vector<u8>(regs[NRF24L01_10_TX_ADDR], regs[NRF24L01_10_TX_ADDR] + aw),
                              regs[NRF24L01_06_RF_SETUP][0], SIM_Now()});
        // PENDING adds no bit, so a driver polling STATUS is not told of an end.
        if (outcome == SENT) {
            status |= 0x20;
            if (!acks.empty()) {
                rx = acks.front();
                acks.pop_front();
                status |= 0x40;
            }
        } else if (outcome == LOST) {
            status |= 0x10;
        }
    } else if (cmd == NRF24L01_50_ACTIVATE) {
        if (bk2421 && !cur.empty() && cur[0] == 0x53) bank1 = !bank1;
    }
}

void FakeNrf::receive(const std::vector<u8> &payload) {
    rx = payload;
    status |= 0x40;
}

std::vector<std::vector<u8>> FakeNrf::payloads(size_t len) const {
    std::vector<std::vector<u8>> v;
    for (const Packet &p : sent)
        if (!len || p.data.size() == len) v.push_back(p.data);
    return v;
}

std::vector<u8> FakeNrf::channels() const {
    std::vector<u8> v;
    for (const Packet &p : sent)
        v.push_back(p.channel);
    return v;
}

std::vector<std::string> nrf_ops(const std::vector<BusFrame> &frames) {
    std::vector<std::string> v;
    char b[8];
    for (const BusFrame &f : frames) {
        if (f.module != NRF24L01 || f.out.empty()) continue;
        u8 c = f.out[0];
        std::vector<u8> rest(f.out.begin() + 1, f.out.end());
        if (c < 0x20) {
            snprintf(b, sizeof b, "R%02x", c);
            v.push_back(b);
        } else if (c < 0x40) {
            snprintf(b, sizeof b, "W%02x", c & 0x1F);
            v.push_back(std::string(b) + " " + hex(rest));
        } else if (c == NRF24L01_A0_TX_PAYLOAD) {
            v.push_back("TX " + hex(rest));
        } else {
            // A no-acknowledge payload also lands here, so it reads "b0 ..." and not "TX ...".
            v.push_back(hex(f.out));
        }
    }
    return v;
}
