/*
 * Makes uniquely named folders under /tmp and records each one, so that a listener, registered
 * before main() runs, can remove them or print their paths when the test ends.
 */
#include "scratch.h"

#include <cstdio>
#include <vector>

namespace {
// The folders made during the current test.
std::vector<std::string> made;

class RemoveScratchFolders : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &info) override {
        for (const std::string &dir : made) {
            std::error_code ec;
            // A fixture's leave() may have removed the folder already.
            if (!std::filesystem::exists(dir, ec)) continue;
            if (info.result()->Failed())
                printf("kept %s\n", dir.c_str());
            else
                std::filesystem::remove_all(dir, ec);
        }
        made.clear();
    }
};

// The listener list takes ownership of the appended object.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveScratchFolders);
    return true;
}();
} // namespace

std::string make_scratch_folder() {
    char tmpl[] = "/tmp/corvane-test-XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    made.push_back(tmpl);
    return tmpl;
}
