#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// Environment variables set for one test and unset again at its end.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const std::string& name : names_) unsetenv(name.c_str());
    }

    void set(const std::string& name, const std::string& value) {
        names_.push_back(name);
        setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    std::vector<std::string> names_;
};
