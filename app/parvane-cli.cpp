#include "cli/CliCommands.h"
#include "cli/CliStop.h"
#include "common/ErrorText.h"

#include <array>
#include <cerrno>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// Standard output through a buffer of its own that keeps the cause of the first failed write:
// once a write fails, the stream takes no more, and the end of the run can say why.
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer()
        : toTerminal_(::isatty(STDOUT_FILENO) == 1)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int failure() const { return failure_; }

protected:
    // On a terminal each record shows as soon as it is written.
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        const std::streamsize put = std::streambuf::xsputn(text, count);
        if (toTerminal_ && traits_type::find(text, static_cast<size_t>(put), '\n') != nullptr)
            Drain();
        return put;
    }
    int_type overflow(int_type ch) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain()
    {
        const char* next = pbase();
        while (failure_ == 0 && next < pptr()) {
            const ssize_t written = ::write(STDOUT_FILENO, next, pptr() - next);
            if (written > 0)
                next += written;
            else if (written < 0 && errno != EINTR) {
                failure_ = errno;
                parvane::cli::OutputLost(failure_);
            }
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return failure_ == 0;
    }

    std::array<char, 64 * 1024> buffer_;
    bool toTerminal_;
    int failure_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    parvane::cli::TakeStopSignals(); // before any thread starts
    OutputBuffer output;
    std::ostream out(&output);
    const int status = parvane::cli::CliMain(argc, argv, out, std::cerr);
    out.flush();
    // A command whose records could not all be written (a full disk, a closed pipe) is not
    // done, whatever else it did: a script reading its output must not take it for whole.
    if (output.failure() == 0)
        return status;
    std::cerr << "parvane-cli: cannot write the output: " << parvane::ErrorText(output.failure())
              << "\n";
    return status == 0 ? 1 : status;
}
