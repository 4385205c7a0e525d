// What every test shares: a scratch folder that is the current directory for one test, and the
// console output of a piece of code.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Everything `fn` prints on the console (the firmware's printer writes to standard output).
template <typename F> std::string console_of(F fn) {
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// A new empty folder under /tmp; "" if none could be made. It is removed when the test that made
// it ends, or kept and named on the console when that test failed.
std::string make_scratch_folder();

// A fresh folder made the current directory by enter() and removed by leave(), which returns
// to where the test was; for fixtures that derive from another fixture already.
class ScratchFolder {
  public:
    bool enter() {
        old_ = std::filesystem::current_path();
        std::string d = make_scratch_folder();
        if (d.empty()) return false;
        dir_ = d;
        std::filesystem::current_path(dir_);
        return true;
    }
    void leave() {
        if (dir_.empty()) return;
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
    // Writes `content` to `path` (relative to the folder or absolute), creating its folders.
    static void write(const std::string &path, const std::string &content) {
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
    template <typename F> static std::string console(F fn) { return console_of(fn); }
    std::filesystem::path dir_, old_;
};

// The fixture: every test in a fresh scratch folder, the current directory from SetUp to
// TearDown.
class ScratchDir : public ::testing::Test, public ScratchFolder {
  protected:
    void SetUp() override { ASSERT_TRUE(enter()); }
    void TearDown() override { leave(); }
};
