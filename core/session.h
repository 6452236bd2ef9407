// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The experiment and its commands, as the bench's buttons run them: one
// place for the main window, estlab-cli, the tests and the benchmarks. Each
// command says what it leaves in the state; a command that ends with one of
// the program's fixed messages throws CommandFailed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/averaging.h"
#include "core/benchlists.h"
#include "core/messages.h"
#include "core/runparameters.h"
#include "core/spectrum.h"
#include "core/state.h"
#include "core/studies.h"

namespace estlab {

class CommandFailed : public std::runtime_error {
public:
    explicit CommandFailed(Message message, std::string reason = {})
        : std::runtime_error(std::string(MessageText(message))), message_(message), reason_(std::move(reason)) {}
    Message message() const { return message_; }
    // What went wrong beyond the message (a coefficient file that could not
    // be read); empty where the message says enough.
    const std::string& reason() const { return reason_; }

private:
    Message message_;
    std::string reason_;
};

// What the caller of a study answers between its passes.
enum class PassAnswer {
    Go,       // run the next pass
    End,      // end here and keep what the passes made (the program is closing)
    Discard,  // end here and put back the results of the earlier study (stopped)
};
using BetweenStudyPasses = std::function<PassAnswer()>;

enum class StudyEnd { Done, Discarded };
struct StudyRun {
    StudyEnd end = StudyEnd::Done;
    std::vector<float> draws;  // the uniform numbers drawn, one per pass run
};

// Variants of the lab, for a class: variant K (MinVariant … MaxVariant)
// seeds the random generator with K, so a variant always has the same
// hidden true mean and the same first signal, in the window and in
// estlab-cli. ParseVariant reads a variant's number as typed (digits only);
// empty for anything else.
inline constexpr int MinVariant = 1;
inline constexpr int MaxVariant = 9999;
std::optional<int> ParseVariant(std::string_view text);
constexpr std::uint64_t VariantSeed(int variant) { return static_cast<std::uint64_t>(variant); }
// The variant as the program writes it in its windows, exports and report:
// its number, or "без варианта" for a bench started without one.
std::string VariantText(std::optional<int> variant);

class Experiment {
public:
    Experiment(ExperimentState& state, std::filesystem::path coefficientDir);

    ExperimentState& state() { return s_; }
    const ExperimentState& state() const { return s_; }
    const std::filesystem::path& coefficientDir() const { return coefficientDir_; }

    // The start-up: seeds the random generator, single curve, task
    // "averaging", N 256 and M 512 (the last items of NList and MList, which
    // the lists pass through as they are filled), the true mean drawn (or
    // `trueMean`), the first signal generated from the kind and
    // correlation-time texts, PointCount 5. A failed generation throws after all the rest is done.
    void startUp(std::uint64_t seed, const std::string& kindText, const std::string& tauText,
                 std::optional<float> trueMean = {});
    // The same with `signal` (SignalLength values) in place of the first
    // generation; the correlation time is still read from `tauText`.
    void startUpWith(const std::vector<float>& signal, std::uint64_t seed, const std::string& tauText,
                     std::optional<float> trueMean = {});

    // "Запуск": a new signal around the same true mean. A failure leaves the
    // earlier signal.
    void generate(const std::string& kindText, const std::string& tauText);

    // "Усреднение": the averaging of the texts; returns the uniform number
    // drawn for the random start. A refused or failed run leaves every
    // earlier result and the sizes and factor it had read (Averaging
    // without a signal: the start-up could not generate one).
    float average(const AveragingInputs& texts);

    // A confidence probability chosen from its list: the factor of the last
    // averaging's half-width follows it. A text that does not convert
    // throws ProcError and changes nothing.
    void chooseConfidence(const std::string& betaText);

    // The menu "Задания".
    void chooseTask(TaskCode task);

    // "Вычисление с.к.о.": the study of the current task. Counts the curve
    // (several-curves mode) or starts again from one; in the averaging task
    // it ends there with ChooseTask. A finished study, and one that failed
    // (after its message's throw), leaves its point count and StudyReady 1;
    // a discarded one puts back the results, grand mean, sizes and curve
    // count of the studies before. The passes before `drawOnlyBefore` only
    // draw (StudySkoVsStep): for a study to be stopped after them.
    StudyRun study(const StudyInputs& texts, const BetweenStudyPasses& between = {}, std::int32_t drawOnlyBefore = 0);

    // The power spectrum as the chart shows it (segments of
    // SpectrumSegmentLength samples): the bins shown; PointCount is left at
    // the segment length, as a drawing of the spectrum leaves it. A failure
    // throws Drawing.
    std::vector<float> spectrum(SpectrumOf which);

    // The correlation time the signal now in SignalBuffer was generated
    // with; 0 for a kind other than the Gaussian one.
    std::int16_t signalCorrelationTime() const { return signal_.signalCorrelationTime; }
    // Whether an averaging ran on the signal now in SignalBuffer (the
    // averaged displays are offered only then).
    bool averagedCurrentSignal() const { return averagedCurrentSignal_; }
    // Whether SignalBuffer holds a signal: false while no generation has
    // succeeded since the start-up.
    bool hasSignal() const { return signal_.signal != 0; }

    // The signal now in SignalBuffer: its kind, correlation time and number.
    const RunParameters& signalRun() const { return signal_; }
    // The averaging whose results the state holds; empty before the first.
    const std::optional<RunParameters>& averagingRun() const { return averaging_; }
    // The curves the spread chart shows, in order: the study that made each
    // (one curve unless several are kept; a curve counted by a study that
    // failed before reading its texts keeps what the state held). With
    // several curves, only those counted since the count last started and
    // made in the current task: a study of the other task stores its points
    // among theirs, but is not one of them.
    std::vector<RunParameters> studyCurves() const;
    // The values of those curves with several curves kept, in the same
    // order: what each study's passes stored, as they stored them (a later
    // study of another N or task stores over some of them in StudyResults).
    std::vector<std::vector<double>> studyCurveValues() const;

private:
    void beginStartUp(std::uint64_t seed, std::optional<float> trueMean);
    // The run's parameters as the state holds them now.
    RunParameters runNow() const;

    ExperimentState& s_;
    std::filesystem::path coefficientDir_;
    bool averagedCurrentSignal_ = false;
    RunParameters signal_;
    std::int32_t generations_ = 0;
    std::optional<RunParameters> averaging_;
    std::vector<RunParameters> curves_;
    std::vector<std::vector<double>> curveValues_;  // by curve, as curves_
    // Whether curve k of curves_ is one the spread chart shows.
    bool charted(std::size_t k) const;
};

}  // namespace estlab
