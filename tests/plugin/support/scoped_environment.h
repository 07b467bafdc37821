#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kelvo::test {

// Sets one variable of this process's environment and puts back what was
// there when it ends. The plugin runs in the test's process, so this is how a
// test points libgit2 at an isolated HOME (GitRunner::home()) before
// _initialize starts libgit2, which reads HOME as it starts.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string &value) : name_(std::move(name))
    {
        if (const char *before = std::getenv(name_.c_str()); before != nullptr) {
            before_ = before;
        }
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        if (before_) {
            ::setenv(name_.c_str(), before_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> before_;
};

} // namespace kelvo::test
