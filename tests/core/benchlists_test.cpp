// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's lists and the defaults of estlab-cli and the answer key: one
// table (core/benchlists.h) that the window, the start-up, the companion and
// the key all read, so a change in one place shows in all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/answerkey.h"
#include "core/benchlists.h"
#include "core/numtext.h"

namespace estlab {
namespace {

bool isItem(const BenchList& list, std::string_view text) {
    return std::find(list.items.begin(), list.items.end(), text) != list.items.end();
}

std::string_view withoutLeadingSpaces(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

TEST(BenchListsTest, DefaultsAreTheItemsTheBenchShowsAtStartUp) {
    struct Case {
        const char* name;
        const BenchList& list;
        const char* defaultText;
    };
    const Case cases[] = {
        {"N", NList, DefaultNText},
        {"M", MList, DefaultMText},
        {"step", StepList, DefaultStepText},
        {"beta", BetaList, DefaultBetaText},
        {"tau", CorrelationTimeList, DefaultTauText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isItem(c.list, c.defaultText)) << c.defaultText;
        // The start-up text is the default, at most with the leading space
        // ComN and ComTysred open with, so the program reads the same number.
        EXPECT_EQ(withoutLeadingSpaces(c.list.startUpText), std::string_view(c.defaultText));
        EXPECT_EQ(textToFloat(c.list.startUpText), textToFloat(c.defaultText));
    }
    EXPECT_STREQ(DefaultTauText, StartUpCorrelationTimeText);
    EXPECT_STREQ(DefaultKindText, SignalKindItems[0].text);
    EXPECT_EQ(SignalKindItems[0].kind, KindGaussian);
}

TEST(BenchListsTest, TheAnswerKeyTakesTheCompanionsDefaults) {
    const AnswerKeyTexts texts;
    EXPECT_EQ(texts.NText, DefaultNText);
    EXPECT_EQ(texts.MText, DefaultMText);
    EXPECT_EQ(texts.StepText, DefaultStepText);
    EXPECT_EQ(texts.BetaText, DefaultBetaText);
    EXPECT_EQ(texts.TauText, DefaultTauText);

    // The converted defaults are those of the default texts.
    const AnswerKeyParameters read = ReadAnswerKeyParameters(texts);
    const AnswerKeyParameters given;
    EXPECT_EQ(read.N, given.N);
    EXPECT_EQ(read.M, given.M);
    EXPECT_EQ(read.step, given.step);
    EXPECT_EQ(read.tau, given.tau);
    EXPECT_EQ(read.beta, given.beta);
    EXPECT_EQ(read.confidenceFactor, given.confidenceFactor);
}

}  // namespace
}  // namespace estlab
