#pragma once
// Captures what the code under test prints on standard output (or, asked, standard error) from
// construction to take(); a failed assertion in between still ends the capture.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace output_capture {

class Printed {
  public:
    explicit Printed(bool error = false) : error_(error) {
        error_ ? testing::internal::CaptureStderr() : testing::internal::CaptureStdout();
    }
    ~Printed() {
        if (!taken_)
            (void)take();
    }
    Printed(const Printed&) = delete;
    Printed& operator=(const Printed&) = delete;

    std::string take() {
        taken_ = true;
        std::fflush(error_ ? stderr : stdout);
        return error_ ? testing::internal::GetCapturedStderr()
                      : testing::internal::GetCapturedStdout();
    }

  private:
    bool error_;
    bool taken_ = false;
};

}  // namespace output_capture
