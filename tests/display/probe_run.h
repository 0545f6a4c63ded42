// Runs the display probe under the script driver in a scratch folder.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace probe {

struct Run {
    test_support::RunResult result;
    std::vector<std::string> lines;  // the probe's standard output, line by line
};

// The probe sees "probe" as its name, so the driver's messages begin "probe: ".
inline Run run(const test_support::ScratchDir& dir, const std::string& script,
               const std::vector<std::string>& commands)
{
    const std::string script_path = dir.file("test.script");
    test_support::write_text(script_path, script);
    std::vector<std::string> args{"probe"};
    args.insert(args.end(), commands.begin(), commands.end());
    test_support::RunOptions options;
    options.cwd = dir.path();
    options.env["HELMET_SCRIPT"] = script_path;
    Run run;
    run.result = test_support::run_program("display_probe", args, options);
    std::istringstream out(run.result.out);
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    return run;
}

}  // namespace probe
