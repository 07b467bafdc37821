/*
 * Members start in declaration order, so HOME points at the runner's home before the session
 * exists and _initialize runs; the destructor expects _shut_down to answer true.
 */
#include "opened_repository.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelvo::test {

OpenedRepository::OpenedRepository(const GitRunner &git, const std::filesystem::path &project,
                                   SessionOptions options)
    : home_("HOME", git.home().string()), session_(std::move(options)),
      initialized_(session_.call("_initialize", project.string()))
{
}

OpenedRepository::~OpenedRepository() { EXPECT_EQ(session_.call("_shut_down").result, host::Value(true)); }

} // namespace kelvo::test
