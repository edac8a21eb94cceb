#include "support/TestKit.h"

#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/EngineValues.h"

extern char** environ;

namespace TestKit {
namespace {

// Days and local midnight depend on the zone: every test program runs in the same one.
const bool pinned = [] {
    setenv("TZ", "Europe/Berlin", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    tzset();
    return true;
}();

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostralyn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string withDays(const std::string& sql) {
    static const std::regex placeholder(R"(\{day:(-?\d+)\})");
    std::string out;
    auto begin = std::sregex_iterator(sql.begin(), sql.end(), placeholder);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out.append(sql, last, it->position() - last);
        out += Engine::day(std::stoll((*it)[1].str()));
        last = it->position() + it->length();
    }
    out.append(sql, last);
    return out;
}

TempDatabase::TempDatabase() : path_(dir_ / "keywords.sqlite") {}

std::unique_ptr<EngineDatabase> TempDatabase::open() const { return std::make_unique<EngineDatabase>(path_); }

void TempDatabase::seed(const std::string& sql) const { open()->script(withDays(sql)); }

std::vector<std::string> TempDatabase::rows(const std::string& sql) const {
    std::vector<std::string> out;
    for (auto& row : open()->query(sql)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) line += "|";
            line += row[i].is_string() ? row[i].get<std::string>() : row[i].dump();
        }
        out.push_back(line);
    }
    return out;
}

std::chrono::system_clock::time_point utc(const std::string& text) {
    std::tm tm{};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Engine::Failure& failure) {
        return failure.message();
    }
    return "(no failure)";
}

std::string shellOutput(const std::string& command) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

Run ostralyn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
             const std::optional<std::string>& input) {
    TempDir capture;
    auto outPath = capture / "out", errPath = capture / "err", inPath = capture / "in";
    if (input) writeFile(inPath, *input);

    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry;
        auto eq = item.find('=');
        if (eq != std::string::npos) environment[item.substr(0, eq)] = item.substr(eq + 1);
    }
    environment["TZ"] = "Europe/Berlin";
    for (const auto& [key, value] : env) {
        if (value.empty()) environment.erase(key);
        else environment[key] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : environment) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& item : envStrings) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::string program = OSTRALYN_BIN;
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (auto& item : args) argv.push_back(item.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int in = open(input ? inPath.c_str() : "/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

}  // namespace TestKit
