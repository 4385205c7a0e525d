// Model files as a user meets them in the headless emulator: a template picked on the model
// page, models loaded and powered off untouched, damaged mixer lines. Each run starts the
// firmware on the files, works the buttons and powers off; the test reads the files written.
#include "sim_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {
class ModelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_sim_dir("filesystem/varo10");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
    std::string fs(const std::string &path) const { return dir + "/filesystem/varo10/" + path; }
    void write(const std::string &path, const std::string &text) const {
        std::ofstream(fs(path), std::ios::binary) << text;
    }
    // Runs the script (the power key ends it) and returns the console.
    std::string run(const std::string &script) {
        SimRun r = run_sim(dir, script);
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    std::string model1() const { return read_file(fs("models/model1.ini")); }

    std::string dir;
};

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Keys from the main page to the model setup page: the main menu, the model menu, its first entry.
const char TO_MODEL_PAGE[] = "wait 4500\ntap Return\nwait 100\ntap Return\nwait 100\ntap Return\nwait 100\n";
} // namespace

TEST_F(ModelFiles, TemplateChosenOnTheModelPageIsInTheFileWrittenAtPowerOff) {
    // One template, so that it is the chooser's only row whatever the folder's listing order.
    for (const auto &entry : std::filesystem::directory_iterator(fs("template")))
        if (entry.path().filename() != "delta.ini") std::filesystem::remove(entry.path());
    ASSERT_EQ(count(model1(), "scalar=-50"), 0) << "the shipped model must not have the template's mixers";

    std::string out = run(std::string(TO_MODEL_PAGE) +
                          "tap Right\nwait 100\ntap Right\nwait 100\n" // File: "Template.."
                          "tap Return\nwait 100\n"                     // the chooser
                          "tap Return\nwait 100\n"); // apply the focused template
    EXPECT_EQ(out.find("Refusing file name"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed to parse"), std::string::npos) << out;
    std::string file = model1();
    EXPECT_NE(file.find("name=Sport Plane\n"), std::string::npos) << "a template keeps the name\n" << file;
    // The delta wing's elevons: ELE and AIL on each of two channels, one of them reversed.
    EXPECT_EQ(count(file, "src=ELE\n"), 2) << file;
    EXPECT_EQ(count(file, "src=AIL\n"), 2) << file;
    EXPECT_EQ(count(file, "scalar=-50\n"), 1) << file;
    EXPECT_EQ(count(file, "muxtype=add\n"), 2) << file;
}

// A standard-mode model powered off untouched: the first load may put its mixers in the
// standard layout once, but every later load must write the same file and no mixer may go.
struct UntouchedLoad {
    const char *name;
    const char *model;
    int mixers; // the mixers of the file
};

void PrintTo(const UntouchedLoad &c, std::ostream *os) {
    *os << c.name;
}

class StandardModelLoads : public ModelFiles, public ::testing::WithParamInterface<UntouchedLoad> {};

TEST_P(StandardModelLoads, GiveTheSameFileOnEveryLaterLoadAndKeepEveryMixer) {
    write("models/model1.ini", GetParam().model);
    std::string files[3];
    for (std::string &file : files) {
        run("wait 300\n");
        file = model1();
        // Combining mixers are no switch positions: none is copied, none is lost.
        EXPECT_EQ(count(file, "muxtype=add\n"), 1) << file;
        EXPECT_GE(count(file, "[mixer]\n"), GetParam().mixers) << file;
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[1]);
}

INSTANTIATE_TEST_SUITE_P(
    , StandardModelLoads,
    ::testing::Values(
        // The gyro's flight-mode switch sits on its first mixer, which the layout keeps unswitched.
        UntouchedLoad{"GyroSwitchOnTheFirstMixer",
                      "name=Gyro\nmixermode=Standard\n[channel5]\ntemplate=complex\n"
                      "[mixer]\nsrc=RUD\ndest=Ch5\nswitch=FMODE0\n"
                      "[mixer]\nsrc=AIL\ndest=Ch5\nmuxtype=add\n",
                      2},
        // The aileron rate by flight mode where its preset is the two-way AIL DR switch.
        UntouchedLoad{"AileronRateOnAnotherSwitch",
                      "name=Ail\nmixermode=Standard\n[virtchan1]\ntemplate=expo_dr\n"
                      "[mixer]\nsrc=AIL\ndest=Virt1\nswitch=FMODE0\n"
                      "[mixer]\nsrc=RUD\ndest=Virt1\nmuxtype=add\n",
                      2}),
    [](const ::testing::TestParamInfo<UntouchedLoad> &info) { return std::string(info.param.name); });

// A mixer whose destination cannot be read must not drive Ch1: it is dropped, with a line
// naming it, and the file saved at power-off (the model has no name, so it is saved) lacks it.
struct DamagedDest {
    const char *name;
    const char *line;
};

void PrintTo(const DamagedDest &c, std::ostream *os) {
    *os << c.line;
}

class DamagedMixerDest : public ModelFiles, public ::testing::WithParamInterface<DamagedDest> {};

TEST_P(DamagedMixerDest, DropsTheMixer) {
    write("models/model1.ini", std::string("[channel1]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch1\n"
                                           "[channel2]\ntemplate=simple\n[channel3]\ntemplate=simple\n"
                                           "[mixer]\nsrc=ELE\n") +
                                   GetParam().line + "\nscalar=80\n"
                                                     "[mixer]\nsrc=AIL\ndest=Ch2\n");
    std::string out = run("wait 300\n");
    EXPECT_NE(out.find("mixer: Dropping mixer ELE: no destination\n"), std::string::npos) << out;
    std::string file = model1();
    EXPECT_NE(file.find("name=Model1\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("src=ELE"), std::string::npos) << file;
    EXPECT_EQ(file.find("scalar=80"), std::string::npos) << file;
    EXPECT_NE(file.find("[mixer]\nsrc=THR\ndest=Ch1\n\n"), std::string::npos) << "Ch1 keeps its one mixer\n" << file;
    EXPECT_NE(file.find("[mixer]\nsrc=AIL\ndest=Ch2\n"), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(, DamagedMixerDest,
                         ::testing::Values(DamagedDest{"UnknownChannel", "dest=Cx3"},
                                           DamagedDest{"NoChannel", "dest=ELE"},
                                           DamagedDest{"DamagedKey", "dezt=Ch3"}),
                         [](const ::testing::TestParamInfo<DamagedDest> &info) {
                             return std::string(info.param.name);
                         });
