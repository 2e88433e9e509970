/*
 * Runs the probe program through the shell and collects its exit code and both output streams.
 * Input and output pass through temporary files, which are deleted once they have been read.
 */
#include "tests/support/Probe.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetra::testing {

namespace {
// mkstemp fills in the X's and creates the file, which holds the name until the caller removes it.
std::string tempPath(const char* tag)
{
    std::string pattern = std::string("/tmp/lumetra-probe-") + tag + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

// Makes one shell word of any text: it's becomes 'it'\''s', closing the quotes around an escaped
// one.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
} // namespace

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

std::string testData(const std::string& relativePath) { return std::string(LUMETRA_TEST_DATA) + "/" + relativePath; }

ProbeResult runProbe(const std::vector<std::string>& args, const std::string& input)
{
    const std::string in = tempPath("in"), out = tempPath("out"), err = tempPath("err");
    {
        // The inner scope closes the file, so all input is on disk before the probe starts.
        std::ofstream file(in, std::ios::binary);
        file << input;
    }
    std::string command = quote(LUMETRA_PROBE_PATH);
    for (const auto& arg : args) command += " " + quote(arg);
    command += " <" + quote(in) + " >" + quote(out) + " 2>" + quote(err);
    const int status = std::system(command.c_str());
    ProbeResult result;
    // -1 stands for a command that did not exit normally.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

} // namespace lumetra::testing
