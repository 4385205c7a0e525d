// The chip set-up of each nRF24L01 protocol, register by register, for fixed ID 1. The
// addresses in them follow from the ID generators; a receiver bound to one knows it, so a
// change of generator shows up here.
#include "protocol/nrf_test.h"
#include "scratch.h"

#include <ostream>

namespace {
// Starts each protocol on a fake chip and compares the whole list of chip operations with a stored
// one, so a changed value, an extra write or a swapped order all fail. The lists are put together
// from shared pieces by cat() and widths(). An entry "Wrr" is a register write with its data
// bytes, "Rrr" a register read, both with the register in hex, and the other entries are bare
// command bytes. The model's fixed ID has to be set before the start, because the addresses are
// made from it then.
struct SetupCase {
    const char *name;
    enum Protocols protocol;
    std::vector<std::string> ops; // after the framework's de-initialisation
};

// The framework's de-initialisation of the previous start resets the chip.
const std::vector<std::string> RESET = {"e1", "e2", "ff", "R07", "W00 08"};
// The bank probe: the switch command, a read of register 07, and the same command again, which
// brings a chip with two banks back to bank 0. The fake chip answers as a plain nRF24L01 here, so
// no bank 1 write follows.
const std::vector<std::string> PROBE = {"50 53", "R07", "50 53"};
// Writing 70 to the status register clears its three interrupt flags, which are cleared by writing
// ones. 0e in the configuration register is power up with a two-byte CRC, in transmit mode as bit
// 0 is clear.
const std::vector<std::string> TX_MODE = {"W07 70", "W00 0e"};
// An XN297 transmit address: the width, then the XN297 preamble in place of the address.
const std::vector<std::string> XN297_TX = {"W03 03", "W10 55 0f 71 0c 00"};

// Joins the pieces in the order given. That order is part of the expectation, since the test
// compares the complete sequence.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (const auto &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}
// Gives one write of the same value for each register from first to last, both included:
// widths(0x11, 0x16, "0d") makes six entries, "W11 0d" to "W16 0d", the payload widths of the six
// receive pipes. The number is printed in lower-case hex to match the other entries.
std::vector<std::string> widths(int first, int last, const char *value) {
    std::vector<std::string> v;
    for (int r = first; r <= last; r++) {
        char b[16];
        snprintf(b, sizeof b, "W%02x %s", r, value);
        v.push_back(b);
    }
    return v;
}
// Pipes 2 to 5 have one-byte address registers, 0x0C to 0x0F.
const std::vector<std::string> PIPES_2_5 = {"W0c c3", "W0d c4", "W0e c5", "W0f c6"};

// The table has to stay below the constants it uses, as they are initialised in the order of this
// file. Register 03 holds the address width less two, so 02 goes with four-byte addresses and 03
// with five. Register 06 is often written twice, the second time with the power bits 0x06 cleared:
// 0x27 becomes 0x21 and 0x07 becomes 0x01. SLT and ESky150 get the same address 2a 02 aa b3 from
// ID 1, and YD717 the same four bytes with c1 added.
const SetupCase setup_cases[] = {
    {"HiSky", PROTOCOL_HiSky,
     cat({RESET,
          {"W02 01", "W01 00", "W10 24 0f a6 f4 3c", "W0a 24 0f a6 f4 3c", "W11 0a", "W05 51"},
          TX_MODE,
          {"W00 0e", "W03 03", "W06 07", "W06 01", "W07 70"},
          PROBE})},
    {"H377", PROTOCOL_H377,
     cat({RESET,
          {"W02 01", "W01 00", "W10 92 9a 9d 69 99", "W0a 92 9a 9d 69 99", "W11 0a", "W05 50"},
          TX_MODE,
          {"W00 0e", "W03 03", "W06 07", "W06 01", "W07 70"},
          PROBE})},
    {"BlueFly", PROTOCOL_BLUEFLY,
     cat({RESET,
          {"W02 01", "W01 00", "W10 24 0f a6 f4 3c", "W0a 24 0f a6 f4 3c", "W11 0c", "W05 51"},
          TX_MODE,
          {"W00 0e", "W03 03", "W06 27", "W06 21", "W07 70"},
          PROBE})},
    {"KN", PROTOCOL_KN,
     cat({RESET,
          {"W00 0c", "W01 00", "W02 01", "W03 03", "W04 00", "W06 09", "W07 70", "W11 20", "50 73", "W1c 01",
           "W1d 04"},
          PROBE,
          TX_MODE,
          {"W00 0e", "W06 21", "W10 bc 09 0a f8 4b"}})},
    {"ESky150", PROTOCOL_ESKY150,
     cat({RESET,
          {"W00 0c", "W01 00", "W02 01", "W03 02", "W04 00", "W06 09", "W06 09", "W07 70", "W11 0f", "50 73",
           "W1c 01", "W1d 07"},
          PROBE,
          TX_MODE,
          {"W00 0e", "W10 2a 02 aa b3"}})},
    // ESky leaves the chip alone on de-initialisation.
    {"ESky", PROTOCOL_ESKY,
     cat({{"W00 0c", "W01 00", "W02 01", "W04 00", "W05 32", "W06 07", "W06 01", "W07 70"},
          widths(0x11, 0x16, "0d"),
          {"W03 02", "W0a 34 64 f4 bb", "W10 34 64 f4 bb"},
          PROBE})},
    {"HM830", PROTOCOL_HM830,
     cat({RESET,
          TX_MODE,
          {"W00 0e", "W01 3f", "W02 3f", "W03 03", "W04 3f", "W05 18"},
          widths(0x11, 0x16, "07"),
          PIPES_2_5,
          {"W06 07", "W06 01", "W07 70", "50 73", "W1d 07", "W1c 3f", "W0a aa bb cc dd ee",
           "W0b bb cc dd ee c2", "W10 aa bb cc dd ee"},
          PROBE})},
    {"SLT", PROTOCOL_SLT,
     cat({RESET,
          {"W00 0c", "W01 00", "W02 01", "W03 02", "W04 00", "W07 70", "W11 04", "W06 27", "W06 21",
           "W0a c3 c3 aa 55", "W10 2a 02 aa b3"},
          PROBE})},
    {"YD717", PROTOCOL_YD717,
     cat({RESET,
          TX_MODE,
          {"W00 0a", "W01 3f", "W02 3f", "W03 03", "W04 1a", "W05 3c", "W06 07", "W06 01", "W07 70"},
          PIPES_2_5,
          widths(0x11, 0x16, "08"),
          {"50 73", "W1c 3f", "W1d 07", "W0a 2a 02 aa b3 c1", "W10 2a 02 aa b3 c1"}})},
    // CFlie powers the chip down on de-initialisation.
    {"CFlie", PROTOCOL_CFlie,
     cat({{"W00 00"},
          TX_MODE,
          {"W00 0e", "W01 01", "W02 01", "W03 03", "W04 13", "W05 01", "W06 27", "W06 21", "W07 70",
           "W0a e7 e7 e7 e7 e7", "W10 e7 e7 e7 e7 e7", "50 73", "W1c 01", "W1d 06"},
          PROBE})},
    {"CX10", PROTOCOL_CX10,
     cat({RESET, TX_MODE, XN297_TX,
          {"W03 03", "W0a 49 26 87 7d 2f", "e1", "e2", "W07 70", "W01 00", "W02 01", "W11 0f", "W05 02", "W06 07",
           "W06 01", "50 73", "W1c 00", "W1d 00"},
          PROBE})},
    {"CG023", PROTOCOL_CG023,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W06 07", "W06 07", "W06 01", "50 73", "W1c 00", "W1d 00"},
          PROBE})},
    {"HonTai", PROTOCOL_HONTAI,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W04 00", "W05 00", "W06 07", "W06 01", "50 73", "W1c 00",
           "W1d 00"},
          PROBE})},
    {"FY326", PROTOCOL_FY326,
     cat({RESET, TX_MODE,
          {"W03 01", "W10 15 59 23 c6 29", "W0a 15 59 23 c6 29", "e1", "e2", "W07 70", "W01 00", "W02 01", "W11 0f",
           "W05 17", "W06 27", "W06 21", "50 73", "W1c 3f", "W1d 07"},
          PROBE})},
    {"Bayang", PROTOCOL_BAYANG,
     cat({RESET, TX_MODE, XN297_TX,
          {"W03 03", "W0a 85 ea 4b b1 e3", "e1", "e2", "W07 70", "W01 00", "W02 01", "W11 0f", "W04 00", "W06 07",
           "W06 01", "50 73", "W1c 00", "W1d 01"},
          PROBE})},
    {"H8_3D", PROTOCOL_H8_3D,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W03 03", "W04 00", "W06 07", "W06 01", "50 73", "W1c 00",
           "W1d 01"},
          PROBE})},
    {"MJXq", PROTOCOL_MJXQ,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W04 00", "W11 10", "W06 07", "W06 01", "50 73", "W1c 00",
           "W1d 00"},
          PROBE})},
    {"MT99XX", PROTOCOL_MT99XX,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W04 00", "W06 07", "W06 01", "50 73", "W1c 00", "W1d 00"},
          PROBE})},
    {"ASSAN", PROTOCOL_ASSAN,
     cat({RESET, TX_MODE,
          {"W03 02", "W10 80 80 80 b8", "W0a 80 80 80 b8", "e1", "e2", "W07 70", "W01 00", "W02 01", "W11 14",
           "W06 09"},
          PROBE})},
    {"FQ777", PROTOCOL_FQ777,
     cat({RESET, TX_MODE,
          {"W03 03", "W10 e7 e7 e7 e7 67", "e1", "e2", "W07 70", "W01 00", "W02 00", "W04 00", "W06 27", "W06 21",
           "50 73", "W1c 00", "W1d 01"},
          PROBE})},
    {"iNAV", PROTOCOL_INAV,
     cat({RESET,
          {"W00 0e", "W01 01", "W02 01", "W03 03", "W04 91", "W05 4c", "W06 27", "W06 21", "W07 70",
           "W10 4b 5c 6d 7e 8f", "W0a 4b 5c 6d 7e 8f", "50 73", "W1c 01", "W1d 06"},
          PROBE, TX_MODE})},
    {"Q303", PROTOCOL_Q303,
     cat({RESET, TX_MODE, XN297_TX,
          {"e1", "e2", "W07 70", "W01 00", "W02 01", "W03 03", "W04 00", "W06 27", "W06 21", "50 73", "W1c 00",
           "W1d 01"},
          PROBE})},
};

// GoogleTest finds this by the argument's namespace and prints the name for a failing case.
// Without it the parameter would be shown as raw bytes.
void PrintTo(const SetupCase &c, std::ostream *os) {
    *os << c.name;
}

class NrfSetup : public ::testing::TestWithParam<SetupCase> {};
} // namespace

TEST_P(NrfSetup, RegisterByRegister) {
    const SetupCase &c = GetParam();
    ProtocolHarness h(c.protocol);
    FakeNrf chip;
    Model.fixed_id = 1;
    // The start prints the result of the bank probe. console_of() catches that text, and it is
    // dropped because only the chip traffic is compared here.
    console_of([&] { h.start(); });
    EXPECT_EQ(nrf_ops(h.frames()), c.ops);
}
INSTANTIATE_TEST_SUITE_P(Nrf, NrfSetup, ::testing::ValuesIn(setup_cases),
                         [](const ::testing::TestParamInfo<SetupCase> &i) {
                             // Test names may hold only letters, digits and underscores, hence
                             // H8_3D in the table and not H8-3D.
                             return std::string(i.param.name);
                         });
