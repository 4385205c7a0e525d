// The models, templates and layouts shipped in filesystem/varo10: each reads without a message,
// and a model or layout read and written back is the same file.
#include "config_dir.h"

#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// The macro must expand to a string literal, since it is joined to the folder by literal
// concatenation. Paths built from SHIPPED name the originals, while the relative paths in the
// tests name the copies made in SetUp.
const fs::path SHIPPED = CORVANE_SOURCE_DIR "/filesystem/varo10";

std::vector<fs::path> shipped(const char *folder) {
    std::vector<fs::path> files;
    for (auto &e : fs::directory_iterator(SHIPPED / folder))
        files.push_back(e.path());
    // directory_iterator gives no fixed order, so sorting keeps the order of the checks
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Works on copies of the shipped folders, so a test can write models and still compare them with
// the untouched originals.
class ModelFileShipped : public ConfigDir {
  protected:
    void SetUp() override {
        ConfigDir::SetUp();
        // As the shipped hardware file sets it up: only the CYRF6936 has a power amplifier.
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.module_poweramp = 1;
        for (int m = CYRF6936; m <= NRF24L01; m++)
            Transmitter.module_enable[m].port = 0xAAAAAAAA;
        // Without an overwrite option, fs::copy throws if a target file already exists, so the
        // working folder must not hold these files yet.
        for (const char *folder : {"models", "template", "layout"})
            fs::copy(SHIPPED / folder, folder, fs::copy_options::recursive);
    }
    // The primary mixers (used, replace) per destination.
    static std::map<int, int> primary_mixers() {
        // Keyed by destination. The 0-based outputs come first and virtual channel 10 is 21, so
        // virtual channel 1 is 12.
        std::map<int, int> n;
        for (const struct Mixer &m : Model.mixers)
            if (m.src && MIXER_MUX(&m) == MUX_REPLACE) n[m.dest]++;
        return n;
    }
    // The layout a standard-mode helicopter must have, for a protocol whose channel map puts
    // the throttle on output channel `throttle` (0-based).
    static void expect_standard_layout(int throttle) {
        // A local copy, because operator[] inserts missing keys: a destination without a primary
        // mixer reads as 0.
        auto n = primary_mixers();
        int cyclic = 0;
        for (int c = 0; c < NUM_OUT_CHANNELS; c++)
            cyclic += Model.templates[c] >= MIXERTEMPLATE_CYC1 && Model.templates[c] <= MIXERTEMPLATE_CYC3;
        EXPECT_EQ(cyclic, 3);
        EXPECT_EQ(n[throttle], 3) << "throttle: one per flight mode";
        EXPECT_TRUE(n[14] == 3 || n[14] == 4) << "pitch, with or without hold";
        EXPECT_GE(n[4] + n[6], 3) << "gyro";
        // Only the sum is checked: 3 + 3 + 3 passes, and so would 4 + 3 + 2.
        EXPECT_EQ(n[12] + n[13] + n[3], 9) << "dual rates";
        EXPECT_EQ(n[21], 0) << "virtual channel 10";
        EXPECT_EQ(Model.limits[throttle].safetysw, 0x80 | 13) << "throttle hold";
    }
};
} // namespace

TEST_F(ModelFileShipped, ModelsReadWithoutMessagesAndWriteBackUnchanged) {
    auto files = shipped("models");
    // An empty folder would otherwise pass, as the loop would check nothing.
    ASSERT_GE(files.size(), 5u);
    for (auto &path : files) {
        std::string name = path.filename();
        // Skips the five letters of "model", and atoi stops at the dot: "model12.ini" gives 12.
        u8 num = name == "default.ini" ? 0 : (u8)atoi(name.c_str() + 5);
        // Rebuilding the name catches a number that doesn't survive the conversion: 300 would wrap
        // to 44 in a u8 and no longer match.
        ASSERT_TRUE(name == "default.ini" || name == "model" + std::to_string(num) + ".ini") << name;
        EXPECT_EQ(console([num] { CONFIG_ReadModel(num); }), "") << name;
        EXPECT_EQ(CONFIG_IsModelChanged(), 0) << name;
        ASSERT_EQ(CONFIG_WriteModel(num), 1);
        // The left side is the copy just written, the right side the original in the source tree.
        EXPECT_EQ(read("models/" + name), read(path)) << name;
    }
}

TEST_F(ModelFileShipped, OneModelOfEachKind) {
    std::map<std::string, int> kinds;
    // Starts at 1, which leaves out default.ini, and ends at the first gap in the numbering.
    for (u8 num = 1; fs::exists("models/model" + std::to_string(num) + ".ini"); num++) {
        CONFIG_ReadModel(num);
        std::string kind = Model.type == MODELTYPE_HELI    ? "heli"
                           : Model.type == MODELTYPE_PLANE ? "plane"
                                                           : "multi";
        kinds[kind]++;
        // Counted on top of the airframe, so a DEVO plane raises two counters.
        if (Model.protocol == PROTOCOL_DEVO) kinds["devo"]++;
        if (Model.type == MODELTYPE_HELI) {
            EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
            EXPECT_EQ(Model.protocol, PROTOCOL_DSMX);
            expect_standard_layout(0);
        }
    }
    EXPECT_GE(kinds["heli"], 1);
    EXPECT_GE(kinds["plane"], 1);
    EXPECT_GE(kinds["multi"], 1);
    EXPECT_GE(kinds["devo"], 1);
}

TEST_F(ModelFileShipped, TemplatesApplyWithoutMessages) {
    auto files = shipped("template");
    ASSERT_GE(files.size(), 5u);
    EXPECT_TRUE(fs::exists("template/heli_std.ini"));
    for (auto &path : files) {
        std::string name = path.filename();
        // Reloaded on each pass so that nothing from the previous template can satisfy the checks.
        CONFIG_ReadModel(0);
        EXPECT_EQ(console([&] { EXPECT_EQ(CONFIG_ReadTemplate(name.c_str()), 1); }), "") << name;
        EXPECT_STREQ(Model.name, "Default") << "a template keeps the model's name";
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // prefix test.
        EXPECT_EQ(read(path).rfind("template=", 0), 0u) << name << " names itself";
        EXPECT_NE(Model.mixers[0].src, 0) << name;
        for (int t = 0; t < 4; t++)
            EXPECT_NE(Model.trims[t].src, 0) << name << " keeps the model's trims";
    }
    // The standard template, as the invalid-mixer dialog loads it into a cleared helicopter.
    CONFIG_ReadModel(0);
    Model.type = MODELTYPE_HELI;
    // With the mixers cleared, those counted below can't be left over from the default model.
    memset(Model.mixers, 0, sizeof(Model.mixers));
    EXPECT_EQ(CONFIG_ReadTemplate("heli_std.ini"), 1);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    expect_standard_layout(2);
}

TEST_F(ModelFileShipped, LayoutsWriteBackAsTheirOwnSection) {
    auto files = shipped("layout");
    ASSERT_GE(files.size(), 3u);
    EXPECT_TRUE(fs::exists("layout/default.ini"));
    for (auto &path : files) {
        std::string name = path.filename();
        // Telemetry boxes are named after the DEVO family.
        write("models/model9.ini", "name=L\n[radio]\nprotocol=DEVO\n[gui-128x64]\nModel=1,1\n");
        // Model 9 is rewritten on each pass with a one-box layout. If that box outlived the
        // loading of the layout, the comparison at the end would show it.
        CONFIG_ReadModel(9);
        std::string out = console([&] { EXPECT_EQ(CONFIG_ReadLayout(("layout/" + name).c_str()), 1); });
        EXPECT_EQ(out, "") << name;
        ASSERT_EQ(CONFIG_WriteModel(9), 1);
        std::string model = read("models/model9.ini");
        // The substring runs to the end of the file, so the layout must be the last section
        // written. If the header is missing, substr throws and the test fails.
        EXPECT_EQ(model.substr(model.find("[gui-128x64]\n")), read(path)) << name;
    }
}

TEST_F(ModelFileShipped, NamesFitTwelveCharactersAndTemplatesAreTranslated) {
    for (const char *folder : {"models", "template", "layout", "language", "modelico"}) {
        if (!fs::exists(SHIPPED / folder)) continue;
        // The extension counts too: "heli_std.ini" is exactly 12.
        for (auto &e : fs::directory_iterator(SHIPPED / folder))
            EXPECT_LE(e.path().filename().string().size(), 12u) << e.path();
    }
    std::string lang = read(SHIPPED / "language/lang.de");
    for (auto &path : shipped("template")) {
        std::string text = read(path);
        // "template=" is 9 characters long. For "template=Foo" the newline is at 12, so 12 - 9 = 3
        // characters are taken.
        std::string name = text.substr(9, text.find('\n') - 9);
        // The newlines on both sides demand a whole line, so a name that is only part of a longer
        // entry doesn't count.
        bool listed = lang.find("\n:" + name + "\n") != std::string::npos ||
                      lang.find("\n=" + name + "\n") != std::string::npos;
        EXPECT_TRUE(listed) << name << " is not in the translation";
    }
}
