// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/benchlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace estlab {
namespace {

std::vector<std::string> namesInReadingOrder(std::span<const LayoutControl> controls) {
    std::vector<std::string> names;
    for (std::size_t i : ReadingOrder(controls)) names.emplace_back(controls[i].name);
    return names;
}

bool overlap(const LayoutControl& a, const LayoutControl& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(ReadingOrder, ReadsRowsTopDownEachFromTheLeft) {
    // Each read-out after its caption, the rows as they stand (a caption and
    // its read-out lie a pixel or two apart).
    EXPECT_EQ(namesInReadingOrder(ValuesPanelControls),
              (std::vector<std::string>{"FRM1Label8", "FRM1Label4", "Label13", "Label12", "Label17", "Label16",
                                        "Label9", "FRM1Label7", "Label4", "FRM1Label6", "Label11", "Label10",
                                        "Label15", "Label14", "Label19", "Label3", "Label20", "Label18"}));
    EXPECT_EQ(namesInReadingOrder(AveragerPanelControls),
              (std::vector<std::string>{"Label1", "ComN", "Label2", "ComM", "Label6", "ComTysred", "SSPanel2",
                                        "ComBeta"}));
}

TEST(ReadingOrder, KeepsTheStackingOfEveryTwoThatOverlap) {
    for (const LayoutContainer& container : BenchContainers) {
        const auto& controls = container.controls;
        const std::vector<std::size_t> order = ReadingOrder(controls);
        ASSERT_EQ(order.size(), controls.size());
        std::vector<std::size_t> position(controls.size(), controls.size());
        for (std::size_t p = 0; p < order.size(); ++p) position[order[p]] = p;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            ASSERT_LT(position[i], controls.size()) << controls[i].name << " missing";
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                if (controls[i].kind == ControlKind::Line || controls[j].kind == ControlKind::Line) continue;
                // The table lists the upper one first; it must come later.
                if (overlap(controls[i], controls[j])) {
                    EXPECT_GT(position[i], position[j]) << controls[i].name << " over " << controls[j].name;
                }
            }
        }
    }
    // The analyzer's screen lies over its panel though it stands lower.
    const std::vector<std::string> window = namesInReadingOrder(WindowControls);
    const auto at = [&](const char* name) { return std::find(window.begin(), window.end(), name) - window.begin(); };
    EXPECT_LT(at("SSPanSignal"), at("SSPanYsred"));
    EXPECT_LT(at("SSPanYsred"), at("SSPanAnalis"));
    EXPECT_LT(at("SSPanAnalis"), at("FRM1Pic"));
    EXPECT_LT(at("FRM1Pic"), at("SSPanValue"));
    EXPECT_LT(at("C_K_O_Command"), at("StartCommand"));
    EXPECT_LT(at("StartCommand"), at("ExitCommand"));
}

TEST(ControlCaptions, EveryListAndShownReadOutHasALabelOfTheLayout) {
    const auto kindOf = [](std::string_view name) {
        for (const LayoutContainer& container : BenchContainers) {
            for (const LayoutControl& c : container.controls) {
                if (name == c.name) return c.kind;
            }
        }
        return ControlKind::Frame;
    };
    for (const char* list : ListControlNames) {
        ASSERT_NE(CaptionLabelOf(list), nullptr) << list;
        EXPECT_EQ(kindOf(CaptionLabelOf(list)), ControlKind::Label) << list;
    }
    for (const char* readOut : ReadoutControlNames) {
        if (std::string_view(readOut) == HiddenReadoutName) {
            EXPECT_EQ(CaptionLabelOf(readOut), nullptr);
            continue;
        }
        ASSERT_NE(CaptionLabelOf(readOut), nullptr) << readOut;
        EXPECT_EQ(kindOf(CaptionLabelOf(readOut)), ControlKind::Label) << readOut;
    }
}

// The option-to-panel table agrees with the layout's places: an option is
// paired with the captioned panel of the analyzer its centre lies in, and
// with nothing when it lies in none.
TEST(OptionPanels, PairEachOptionWithTheCaptionedPanelItLiesIn) {
    std::span<const LayoutControl> analyzer = AnalyzerPanelControls;
    int options = 0;
    for (const LayoutControl& option : analyzer) {
        if (option.kind != ControlKind::Option) continue;
        ++options;
        const int x = option.left + option.width / 2, y = option.top + option.height / 2;
        const char* inside = nullptr;
        for (const LayoutControl& panel : analyzer) {
            if (panel.kind == ControlKind::Panel && x >= panel.left && x < panel.left + panel.width && y >= panel.top &&
                y < panel.top + panel.height) {
                inside = panel.name;
            }
        }
        const char* paired = OptionPanelOf(option.name);
        EXPECT_EQ(paired == nullptr ? std::string() : std::string(paired), inside == nullptr ? std::string() : std::string(inside))
            << option.name;
    }
    EXPECT_EQ(options, 13);
    EXPECT_STREQ(OptionPanelOf("OptSpecSR"), "SSPanel3");
    EXPECT_EQ(OptionPanelOf("OptYsred"), nullptr);  // the frame has no caption
}

// Each colour of its own belongs to a control of the table that can show
// it: a label's text, a list's field.
TEST(ControlColours, NameControlsOfTheKindTheirRoleFits) {
    for (const ControlColour& own : ControlColours) {
        int found = 0;
        for (const LayoutContainer& container : BenchContainers) {
            for (const LayoutControl& c : container.controls) {
                if (std::string_view(own.control) != c.name) continue;
                ++found;
                EXPECT_EQ(c.kind, own.role == ColourRole::Text ? ControlKind::Label : ControlKind::Combo) << own.control;
            }
        }
        EXPECT_EQ(found, 1) << own.control;
    }
}

}  // namespace
}  // namespace estlab
