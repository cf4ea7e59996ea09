#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/test_files.h"

namespace halvorn::testing {

struct ProgramRun {
    int status = -1;  ///< exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

/// Runs `program` with `arguments` in `folder`, the environment of the test with
/// XDG_DATA_HOME replaced by `xdgDataHome`, and collects both output streams (through files in
/// `folder`); the standard input reads `stdinPath` when one is given, else nothing. A non-zero
/// `addressSpaceLimit` (bytes) limits the program's address space, as `prlimit --as` does.
/// Each of `environment`, "NAME=VALUE", replaces that variable of the test's; a bare "NAME"
/// removes it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& xdgDataHome, const std::string& folder,
                             const std::string& stdinPath = "/dev/null",
                             std::uint64_t addressSpaceLimit = 0,
                             const std::vector<std::string>& environment = {}) {
    const std::string outPath = folder + "/.run-stdout";
    const std::string errPath = folder + "/.run-stderr";
    std::vector<std::string> replaced = environment;
    replaced.push_back("XDG_DATA_HOME=" + xdgDataHome);
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string name = nameOf(*e);
        bool keep = true;
        for (const std::string& r : replaced)
            keep = keep && nameOf(r) != name;
        if (keep)
            variables.emplace_back(*e);
    }
    for (const std::string& r : replaced) {
        if (r.find('=') != std::string::npos)
            variables.push_back(r);
    }
    std::vector<char*> envp;
    for (std::string& e : variables)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open(stdinPath.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        if (addressSpaceLimit != 0) {
            const rlimit limit{addressSpaceLimit, addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(125);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    const auto out = ReadAll(outPath);
    const auto err = ReadAll(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

}  // namespace halvorn::testing
