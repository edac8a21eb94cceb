#pragma once
// Runs `ostralyn --mcp` with pipes on both ends, for tests that talk to the
// tool server as a client does: line by line, or all input at once. Reading
// and waiting are bounded: a server that stops answering is killed and the
// test fails with what it had written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TestKit.h"

class McpPipe {
public:
    // `program` is the executable to run, build/ostralyn unless a test placed a copy elsewhere.
    explicit McpPipe(const std::map<std::string, std::string>& env, std::vector<std::string> arguments = {"--mcp"},
                     const std::string& program = TestKit::ostralynBin()) {
        std::vector<std::string> envStrings = TestKit::programEnvironment(env), args{program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> envp = TestKit::execList(envStrings), argv = TestKit::execList(args);

        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // A server that ended early makes a write fail instead of ending the test program.
        signal(SIGPIPE, SIG_IGN);
        child_ = fork();
        if (child_ == 0) {
            setpgid(0, 0);
            dup2(in[0], 0);
            dup2(out[1], 1);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        setpgid(child_, child_);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~McpPipe() {
        closeInput();
        if (output_ >= 0) close(output_);
        if (child_ > 0) wait();
    }

    void send(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("write to the server failed");
            done += static_cast<std::size_t>(n);
        }
    }

    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next line of standard output, without its line feed; empty at its
    // end, or when none came within kChildBound (the server is then killed).
    std::string readLine() {
        auto deadline = std::chrono::steady_clock::now() + TestKit::kChildBound;
        while (true) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (!TestKit::awaitReadable(output_, deadline)) {
                giveUp("no reply line within " + std::to_string(TestKit::kChildBound.count()) + " s");
                return "";
            }
            char chunk[65536];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n <= 0) {
                std::string rest = std::move(buffer_);
                buffer_.clear();
                return rest;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Every remaining line until the server closes its output.
    std::vector<std::string> readAll() {
        std::vector<std::string> lines;
        for (std::string line = readLine(); !line.empty(); line = readLine()) lines.push_back(line);
        return lines;
    }

    pid_t pid() const { return child_; }

    // The exit status; a server that has not ended within kChildBound is killed.
    int wait() {
        if (child_ < 0) return status_;
        if (auto status = TestKit::waitForExit(child_, TestKit::kChildBound)) {
            child_ = -1;
            return status_ = TestKit::exitStatus(*status);
        }
        giveUp("the server did not end within " + std::to_string(TestKit::kChildBound.count()) + " s");
        return status_;
    }

    // Writes the input (from another thread, so neither pipe can fill up),
    // closes it and returns every reply line and the exit status.
    static std::pair<std::vector<std::string>, int> exchange(const std::string& input,
                                                             const std::map<std::string, std::string>& env) {
        McpPipe server(env);
        std::string writeFailure;
        std::thread writer([&] {
            try {
                server.send(input);
            } catch (const std::runtime_error& error) {
                writeFailure = error.what();
            }
            server.closeInput();
        });
        auto lines = server.readAll();
        writer.join();
        int status = server.wait();
        if (!writeFailure.empty()) ADD_FAILURE() << writeFailure << " (the server ended before reading all input)";
        return {lines, status};
    }

private:
    void giveUp(const std::string& what) {
        if (child_ > 0) status_ = TestKit::exitStatus(TestKit::endGroup(child_));
        child_ = -1;
        ADD_FAILURE() << what << "; killed it (status " << status_ << "); unread output: \""
                      << TestKit::tail(buffer_) << "\"";
    }

    pid_t child_ = -1;
    int status_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

// Reply lines by their id's JSON text.
inline std::map<std::string, nlohmann::json> byId(const std::vector<std::string>& lines) {
    std::map<std::string, nlohmann::json> replies;
    for (const auto& line : lines) {
        auto reply = nlohmann::json::parse(line);
        replies[reply["id"].dump()] = reply;
    }
    return replies;
}
