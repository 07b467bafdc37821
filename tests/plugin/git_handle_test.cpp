// GitHandle's ownership rules, on a stand-in object type whose free function
// records what it releases and what the handle held at that moment.
#include "git_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FakeObject {
    int id;
};

struct Release {
    int released;
    FakeObject *held_meanwhile; // what the handle held while the release ran
};

std::vector<Release> releases;
const void *watched_handle = nullptr;
FakeObject *(*held_by_watched)(const void *) = nullptr;

void free_fake(FakeObject *object)
{
    releases.push_back({object->id, held_by_watched != nullptr ? held_by_watched(watched_handle) : nullptr});
}

using FakeHandle = GitHandle<FakeObject, free_fake>;

class GitHandleTest : public testing::Test {
protected:
    void SetUp() override { releases.clear(); }
    void TearDown() override
    {
        watched_handle = nullptr;
        held_by_watched = nullptr;
    }
    void watch(const FakeHandle &handle)
    {
        watched_handle = &handle;
        held_by_watched = [](const void *h) { return static_cast<const FakeHandle *>(h)->get(); };
    }
    FakeObject first{1};
    FakeObject second{2};
};

TEST_F(GitHandleTest, IsOnePointerAndStartsEmpty)
{
    static_assert(sizeof(FakeHandle) == sizeof(FakeObject *));
    const FakeHandle handle;
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(handle);
}

TEST_F(GitHandleTest, AdoptingNullLeavesTheHandleAsItWas)
{
    FakeHandle handle;
    handle.adopt(nullptr);
    EXPECT_EQ(handle.get(), nullptr);
    handle.adopt(&first);
    handle.adopt(nullptr);
    EXPECT_EQ(handle.get(), &first);
    EXPECT_TRUE(releases.empty());
}

TEST_F(GitHandleTest, AdoptingANewObjectTakesItBeforeReleasingTheOldOne)
{
    FakeHandle handle;
    watch(handle);
    handle.adopt(&first);
    handle.adopt(&second);
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_EQ(releases[0].released, 1);
    EXPECT_EQ(releases[0].held_meanwhile, &second);
    EXPECT_EQ(handle.get(), &second);
}

TEST_F(GitHandleTest, ResetEmptiesTheHandleBeforeReleasing)
{
    FakeHandle handle(&first);
    watch(handle);
    handle.reset();
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_EQ(releases[0].released, 1);
    EXPECT_EQ(releases[0].held_meanwhile, nullptr);
    EXPECT_EQ(handle.get(), nullptr);
    handle.reset();
    EXPECT_EQ(releases.size(), 1U);
}

TEST_F(GitHandleTest, ReleasesWhatItHoldsWhenItEnds)
{
    {
        FakeHandle handle(&first);
    }
    {
        FakeHandle empty;
    }
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_EQ(releases[0].released, 1);
}

// A stand-in for a libgit2 call that hands out an object (or not) and answers a code.
int hand_out(FakeObject **out, FakeObject *object, int code)
{
    *out = object;
    return code;
}

TEST_F(GitHandleTest, OutParameterAdoptsAfterTheCheckInTheSameExpression)
{
    FakeHandle handle;
    FakeObject *held_during_check = &second;
    const auto check = [&](int code) {
        held_during_check = handle.get();
        return code != 0;
    };

    EXPECT_FALSE(check(hand_out(handle.out(), &first, 0)));
    EXPECT_EQ(held_during_check, nullptr); // the check ran before the adoption
    EXPECT_EQ(handle.get(), &first);

    // A failed call that still hands out an object: it is adopted all the same,
    // and the one held before is released.
    EXPECT_TRUE(check(hand_out(handle.out(), &second, -1)));
    EXPECT_EQ(handle.get(), &second);
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_EQ(releases[0].released, 1);

    // A call that hands out nothing leaves the handle alone.
    EXPECT_TRUE(check(hand_out(handle.out(), nullptr, -3)));
    EXPECT_EQ(handle.get(), &second);
}

} // namespace
