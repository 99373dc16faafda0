#pragma once
// The C player of cfloor.c as a child process, told to play its tone by a
// byte on its input, or with byKey by a key pressed in its own X window:
// the floor a client reaches on a PulseAudio sink, which the benchmarks time
// ours against on the same sink and monitor.
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

class FloorPlayer {
public:
    explicit FloorPlayer(const std::string& sink, bool byKey = false) {
        int in[2], out[2];
        if (pipe(in) < 0) return;
        if (pipe(out) < 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (byKey) execl(ZEL_CFLOOR_PATH, ZEL_CFLOOR_PATH, "--key", sink.c_str(), static_cast<char*>(nullptr));
            else execl(ZEL_CFLOOR_PATH, ZEL_CFLOOR_PATH, sink.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        trigger_ = in[1];
        // "ready <window>\n", the window 0 without byKey.
        std::string line;
        char c = 0;
        while (pid_ > 0 && line.size() < 64 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ok_ = c == '\n' && line.rfind("ready ", 0) == 0;
        if (ok_) window_ = line.substr(6);
        close(out[0]);
    }
    FloorPlayer(const FloorPlayer&) = delete;
    FloorPlayer& operator=(const FloorPlayer&) = delete;
    ~FloorPlayer() {
        if (trigger_ >= 0) close(trigger_);  // its input ends: it exits
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }
    // The id of its X window, in decimal (byKey).
    const std::string& window() const { return window_; }
    void play() { [[maybe_unused]] const auto n = write(trigger_, "p", 1); }

private:
    pid_t pid_ = -1;
    int trigger_ = -1;
    bool ok_ = false;
    std::string window_;
};

}  // namespace bench
