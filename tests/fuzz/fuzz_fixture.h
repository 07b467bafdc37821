#pragma once

#include <filesystem>
#include <string>

namespace kelvo::fuzz {

// The repositories a fuzz input works on, under a fresh folder of the system's
// temp dir: made once by make_fixture.sh into a template, and copied afresh
// for every input, so that nothing an input does reaches the next one.
class FuzzFixture {
public:
    FuzzFixture();
    ~FuzzFixture();
    FuzzFixture(const FuzzFixture &) = delete;
    FuzzFixture &operator=(const FuzzFixture &) = delete;

    // The project, its remote and a spare empty folder, as the template has
    // them; everything else under the work folder goes.
    void reset() const;

    [[nodiscard]] const std::filesystem::path &home() const noexcept { return home_; }
    [[nodiscard]] std::filesystem::path project() const { return work_ / "project"; }
    [[nodiscard]] std::filesystem::path origin() const { return work_ / "origin.git"; }
    [[nodiscard]] std::filesystem::path empty_folder() const { return work_ / "empty"; }
    [[nodiscard]] std::filesystem::path missing() const { return work_ / "missing"; }

    // A loopback port that refuses every connection at once: bound, never
    // listened on, and held so that nothing else can take it.
    [[nodiscard]] int refused_port() const noexcept { return refused_port_; }

private:
    std::filesystem::path root_;
    std::filesystem::path template_;
    std::filesystem::path work_;
    std::filesystem::path home_;
    int refused_socket_ = -1;
    int refused_port_ = 0;
};

} // namespace kelvo::fuzz
