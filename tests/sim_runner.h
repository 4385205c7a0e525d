// Runs the headless emulator binary on a scratch copy of a file system, as a user would.
#pragma once

#include <string>

struct SimRun {
    int status = -1;    // exit status, or -1 if it did not exit normally
    std::string output; // everything it wrote to standard output
    std::string dir;    // the folder it ran in (holds filesystem/varo10)
};

// A fresh folder holding filesystem/varo10 copied from `fs` (a folder relative to the source
// tree, e.g. "filesystem/varo10"), or an empty folder when `fs` is empty.
std::string make_sim_dir(const std::string &fs);
// Write `script` to a file in `dir` and run varo10-sim there with it, plus `extra_args`, started
// inside `dir`: files the script writes by relative name (`lcd x.txt`) land in `dir`.
SimRun run_sim(const std::string &dir, const std::string &script, const std::string &extra_args = "");
// The whole content of a file, or "" if it cannot be read.
std::string read_file(const std::string &path);
