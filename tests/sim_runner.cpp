/*
 * Sets up a scratch folder and runs the emulator in it through the shell, returning its merged
 * output and exit status; the folder from make_sim_dir is the `dir` that run_sim expects.
 */
#include "sim_runner.h"

#include "scratch.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string make_sim_dir(const std::string &fs) {
    std::string dir = make_scratch_folder();
    if (dir.empty()) return "";
    std::string cmd = "mkdir -p '" + dir + "/filesystem'";
    // mkdir makes only the parent, so cp -r creates varo10 itself: the copy gets that name
    // whatever `fs` is called.
    if (!fs.empty()) cmd += " && cp -r '" CORVANE_SOURCE_DIR "/" + fs + "' '" + dir + "/filesystem/varo10'";
    if (system(cmd.c_str()) != 0) return "";
    return dir;
}

SimRun run_sim(const std::string &dir, const std::string &script, const std::string &extra_args) {
    SimRun run;
    run.dir = dir;
    std::string path = dir + "/script.txt";
    std::ofstream(path) << script;
    // Started inside `dir`, as a user would start it beside the file system: the screens the
    // script writes by relative name land there.
    std::string cmd = "cd '" + dir + "' && '" VARO10_SIM "' --script script.txt " + extra_args + " . 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    size_t n;
    // Drains the pipe to its end before pclose, so a long output cannot block the emulator.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    int st = pclose(p);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
