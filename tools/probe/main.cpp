/*
 * Runs one named command per process. Registrar objects fill a shared table during static
 * initialization, then main looks up the first argument, sorts the rest into options and
 * positionals, and calls the command with the standard streams. Commands read their arguments
 * through Args and their input through the read helpers, which report bad values by throwing
 * Failure. main turns exceptions into a message on stderr and exit code 1.
 */
#include "tools/probe/Probe.h"

#include "engine/Text.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

// The probe reports memory errors but not leaks: Qt keeps some allocations until exit by design.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace lumetra::probe {

namespace {
std::map<std::string, Command>& commands()
{
    // Built on first call, so a Registrar in another source file can use it whatever the order of
    // static initialization.
    static std::map<std::string, Command> table;
    return table;
}

long long parseInteger(const std::string& name, const std::string& value)
{
    size_t used = 0;
    long long result = 0;
    try {
        result = std::stoll(value, &used);
    } catch (const std::exception&) {
        // Text with no leading number and values out of range both end up here, and zero marks
        // them as failed for the check below.
        used = 0;
    }
    // The whole value must be consumed: "12x" stops at used = 2 with size 3 and is rejected.
    if (used == 0 || used != value.size()) throw Failure("--" + name + " must be a whole number: " + value);
    return result;
}

double parseNumber(const std::string& name, const std::string& value)
{
    size_t used = 0;
    double result = 0;
    try {
        // stod also accepts "1e3", "inf" and "nan", so a caller that needs a finite value must
        // check for it.
        result = std::stod(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != value.size()) throw Failure("--" + name + " must be a number: " + value);
    return result;
}
} // namespace

// Registering a name twice keeps the later command.
Registrar::Registrar(const std::string& name, Command command) { commands()[name] = std::move(command); }

// An option given without a value yields an empty string, which is distinct from nullopt for one
// not given.
std::optional<std::string> Args::option(const std::string& name) const
{
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

std::string Args::required(const std::string& name) const
{
    auto value = option(name);
    if (!value) throw Failure("missing --" + name);
    return *value;
}

long long Args::integer(const std::string& name) const { return parseInteger(name, required(name)); }

std::optional<long long> Args::optionalInteger(const std::string& name) const
{
    auto value = option(name);
    if (!value) return std::nullopt;
    return parseInteger(name, *value);
}

double Args::number(const std::string& name) const { return parseNumber(name, required(name)); }

std::optional<double> Args::optionalNumber(const std::string& name) const
{
    auto value = option(name);
    if (!value) return std::nullopt;
    return parseNumber(name, *value);
}

const std::string& Args::at(size_t index, const char* what) const
{
    if (index >= positional.size()) throw Failure(std::string("missing ") + what);
    // The reference points into positional and lasts only as long as that vector is unchanged.
    return positional[index];
}

std::string readAll(std::istream& in)
{
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::u16string readText(std::istream& in) { return text::fromUtf8(readAll(in)); }

nlohmann::json readJson(std::istream& in)
{
    try {
        return nlohmann::json::parse(readAll(in));
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string("input is not JSON: ") + e.what());
    }
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line endings as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Failure("cannot read " + path);
    return readAll(file);
}

nlohmann::json readJsonFile(const std::string& path)
{
    try {
        return nlohmann::json::parse(readFile(path));
    } catch (const nlohmann::json::exception& e) {
        throw Failure(path + " is not JSON: " + e.what());
    }
}

void print(std::ostream& out, const nlohmann::json& value)
{
    // Invalid UTF-8 is written as the replacement character; the default handler would throw
    // instead.
    out << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

} // namespace lumetra::probe

int main(int argc, char* argv[])
{
    using namespace lumetra::probe;
    if (argc < 2 || !commands().count(argv[1])) {
        std::cerr << "usage: lumetra-probe COMMAND [OPTIONS] < input\ncommands:";
        for (const auto& [name, command] : commands()) std::cerr << ' ' << name;
        std::cerr << '\n';
        return 1;
    }
    Args args;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                // Splits at the first '=', so "--a=b=c" has eq = 3 and stores "b=c" under "a".
                args.options[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like, which lets "--n -5" pass a
                // negative number. An option meant to have no value must come last or be written
                // "--name=".
                args.options[arg.substr(2)] = argv[++i];
            } else {
                args.options[arg.substr(2)] = "";
            }
        } else {
            args.positional.push_back(arg);
        }
    }
    // Has to run before the command does any I/O on the standard streams.
    std::ios::sync_with_stdio(false);
    try {
        commands().at(argv[1])(args, std::cin, std::cout);
        std::cout.flush();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
