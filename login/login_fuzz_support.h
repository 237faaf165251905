// Support for the login fuzz targets: what the code under test writes to
// one of the standard streams, caught in memory instead of reaching the
// fuzzer's output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Replaces `stream` (stdout or stderr) by a memory stream until finish() or
// the end of the scope, and gives what was written (since the last take()).
class StreamCapture {
public:
    explicit StreamCapture(std::FILE*& stream) : stream_(stream), saved_(stream), file_(open_memstream(&text_, &size_))
    {
        if (file_ != nullptr)
            stream_ = file_;
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    ~StreamCapture()
    {
        finish();
        std::free(text_);
    }

    // What was written since the previous take().
    std::string take()
    {
        if (file_ == nullptr || std::fflush(file_) != 0 || text_ == nullptr)
            return std::string();
        std::string out(text_ + taken_, size_ - taken_);
        taken_ = size_;
        return out;
    }

    std::string finish()
    {
        if (file_ != nullptr) {
            stream_ = saved_;
            std::fclose(file_);
            file_ = nullptr;
        }
        return text_ != nullptr ? std::string(text_ + taken_, size_ - taken_) : std::string();
    }

private:
    std::FILE*& stream_;
    std::FILE* saved_;
    char* text_ = nullptr;
    size_t size_ = 0;
    size_t taken_ = 0;
    std::FILE* file_;
};

}  // namespace fuzz
