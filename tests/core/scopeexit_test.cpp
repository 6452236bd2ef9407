// SPDX-License-Identifier: GPL-3.0-or-later
// The guard that puts a flag or a value back when its scope ends.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/scopeexit.h"

namespace estlab {
namespace {

enum class Way { End, Return, Throw };

// Raises the flag for its scope and leaves that scope the way asked; the
// log tells what ran in which order.
void withFlagRaised(bool& flag, int& guardRuns, std::string& log, Way way) {
    flag = true;
    const ScopeExit lower([&] {
        flag = false;
        ++guardRuns;
        log += "guard;";
    });
    log += "body;";
    if (way == Way::Return) return;
    if (way == Way::Throw) throw std::runtime_error("failed");
    log += "end;";
}

TEST(ScopeExit, RunsOnceOnEveryWayOutOfItsScope) {
    struct Case {
        Way way;
        const char* log;  // what ran, the caller's handler last
    };
    for (const Case& c : {Case{Way::End, "body;end;guard;"}, Case{Way::Return, "body;guard;"},
                          Case{Way::Throw, "body;guard;caught;"}}) {
        SCOPED_TRACE(c.log);
        bool flag = false;
        int guardRuns = 0;
        std::string log;
        try {
            withFlagRaised(flag, guardRuns, log, c.way);
        } catch (const std::runtime_error&) {
            log += "caught;";
        }
        EXPECT_FALSE(flag);
        EXPECT_EQ(guardRuns, 1);
        EXPECT_EQ(log, c.log);
    }
}

}  // namespace
}  // namespace estlab
