// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A student's journal of the lab manual's whole procedure (Задания 1–3), made
// on the bench model as the window makes it: what the default marking
// profile asks for, and what a class's marking is timed with.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/benchmodel.h"
#include "core/journalfile.h"
#include "core/session.h"
#include "core/state.h"

namespace labjournal {

// `variant`'s journal; with `skip`, the step a student left out: "N 64" (the
// averaging of N 64 of Задание 1), "coverage" (the four coverage displays),
// "tau 100" (Задание 2's curves at τ 100). Throws when an action fails.
inline std::string WholeLabJournal(int variant, const std::filesystem::path& coefficientDir,
                                   const std::string& skip = {}) {
    using estlab::BenchListId;
    auto state = std::make_unique<estlab::ExperimentState>();
    estlab::BenchModel m(*state, coefficientDir);
    m.startUp(estlab::VariantSeed(variant), variant);
    const auto check = [&](const estlab::BenchAnswer& answer, const char* what) {
        if (!answer.messages.empty()) throw std::runtime_error(std::string(what) + " answered a message");
    };
    const auto choose = [&](BenchListId list, const std::string& text) { check(m.choose(list, text), text.c_str()); };
    const auto average = [&] { check(m.average(), "average"); };
    const auto study = [&] { check(m.study(), "study"); };
    const auto show = [&](estlab::DisplayCode d) { check(m.chooseDisplay(d), "display"); };
    const auto generate = [&](const std::string& tau) {
        choose(BenchListId::CorrelationTime, tau);
        m.leaveCorrelationTimeList();
        check(m.generate(), "generate");
    };

    // Задание 1.
    show(estlab::ModeSignal);
    show(estlab::ModeSpectrum);
    average();
    for (const auto d : {estlab::ModeAveragedSignal, estlab::ModeAveragedSpectrum, estlab::ModeMean,
                         estlab::ModeDistribution}) {
        show(d);
    }
    if (skip != "coverage") {
        for (const auto d : {estlab::ModeCoverageConfidence, estlab::ModeCoverage1, estlab::ModeCoverage2,
                             estlab::ModeCoverage3}) {
            show(d);
        }
    }
    choose(BenchListId::Beta, "0,98");
    average();
    choose(BenchListId::Beta, "0,8");
    if (skip != "N 64") {
        choose(BenchListId::N, "64");
        average();
    }
    choose(BenchListId::N, "16");
    for (const char* step : {"4", "12"}) {
        choose(BenchListId::Step, step);
        average();
    }
    choose(BenchListId::Step, "1");
    for (const char* tau : {"30", "100"}) {
        generate(tau);
        average();
    }

    // Задание 2.
    generate("10");
    m.openTaskMenu();
    m.chooseTask(estlab::TaskSkoVsN);
    choose(BenchListId::N, "64");
    study();
    show(estlab::ModeSko);
    m.switchCurves();
    for (const char* tau : {"10", "30", "100"}) {
        if (skip == "tau 100" && std::string(tau) == "100") break;
        if (std::string(tau) != "10") generate(tau);
        check(m.reset(), "reset");
        for (const char* step : {"1", "4", "12"}) {
            choose(BenchListId::Step, step);
            study();
        }
        show(estlab::ModeSko);
    }

    // Задание 3.
    m.openTaskMenu();
    m.chooseTask(estlab::TaskSkoVsStep);
    m.switchCurves();
    choose(BenchListId::N, "16");
    generate("10");
    study();
    show(estlab::ModeSko);
    m.switchCurves();
    check(m.reset(), "reset");
    for (const char* tau : {"10", "30", "100"}) {
        generate(tau);
        study();
    }
    show(estlab::ModeSko);
    return estlab::WriteJournal(m.journal());
}

}  // namespace labjournal
