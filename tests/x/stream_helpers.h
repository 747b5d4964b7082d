// `paneward --events` clients seen from a test: started with their output on
// a pipe, read line by line with a deadline.
#pragma once

#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stream_helpers {

using namespace std::chrono_literals;

// The client's output is drained by a thread of its own as it comes, so
// that a test busy with other work never makes the client wait on a full pipe.
class event_client {
  public:
    explicit event_client(const std::string& display, std::vector<std::string> extra = {}) {
        const std::filesystem::path fifo = dir_ / "out";
        if (mkfifo(fifo.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        // Opened for reading first, so that the child's open for writing does not block.
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw std::runtime_error("open fifo failed");
        harness::spawn_options o;
        o.argv = {harness::paneward_binary(), "-d", display, "--events"};
        o.argv.insert(o.argv.end(), extra.begin(), extra.end());
        o.stdout_to = fifo;
        o.stderr_to = dir_ / "err";
        proc_ = harness::process(o);
        if (pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        reader_ = std::thread([this] { drain(); });
    }
    ~event_client() {
        [[maybe_unused]] ssize_t n = ::write(stop_[1], "x", 1);
        reader_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
        ::close(fd_);
    }
    event_client(const event_client&) = delete;
    event_client& operator=(const event_client&) = delete;

    // The next whole line; nullopt on time-out or at the end of the output.
    std::optional<std::string> next_line(std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, timeout,
                          [this] { return ended_ || buffer_.find('\n') != std::string::npos; });
        std::size_t nl = buffer_.find('\n');
        if (nl == std::string::npos)
            return std::nullopt;
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
    }

    // Every line up to and including the first that is exactly `last` (or
    // begins with it and a tab); what came before it when it does not come.
    std::vector<std::string> lines_until(std::string_view last,
                                         std::chrono::milliseconds timeout = 5s) {
        std::vector<std::string> lines;
        auto deadline = harness::steady::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - harness::steady::now());
            std::optional<std::string> line = next_line(std::max(left, 0ms));
            if (!line)
                break;
            lines.push_back(*line);
            if (*line == last || line->rfind(std::string(last) + "\t", 0) == 0)
                return lines;
        }
        ADD_FAILURE() << "no line \"" << last << "\" within " << timeout.count() << " ms";
        return lines;
    }

    harness::process& process() { return proc_; }
    std::string stderr_text() const { return harness::read_file(dir_ / "err"); }

  private:
    void drain() {
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(p, 2, -1) < 0)
                continue;
            if (p[1].revents)
                return;
            char chunk[65536];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0)
                continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (n == 0) {
                // The writer is gone for good; nothing more will come.
                ended_ = true;
                changed_.notify_all();
                return;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
            changed_.notify_all();
        }
    }

    harness::temp_dir dir_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;
    bool ended_ = false;
    harness::process proc_;
    std::thread reader_;
};

// The name of a line: its first field.
inline std::string line_name(const std::string& line) {
    return line.substr(0, line.find('\t'));
}

} // namespace stream_helpers
