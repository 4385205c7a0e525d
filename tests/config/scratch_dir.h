// A fresh, empty current directory for tests of file readers and writers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Gives each test its own temporary directory and makes it the working directory, so relative
// paths in the code under test resolve there. The static helpers read and write in binary mode,
// which keeps line endings as given.
class ScratchDir : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/corvane-config-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // Steps out of the directory first; if that fails, nothing is deleted.
        if (chdir("/") == 0) std::system(("rm -rf '" + dir + "'").c_str());
    }
    static void write(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    std::string dir;
};
