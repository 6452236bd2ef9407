// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/generator.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/dsp/filtnoise.h"
#include "core/numeric.h"
#include "core/numtext.h"
#include "core/textfile.h"

namespace estlab {

namespace {

// Reads the file's lines in order, naming the line at fault in its errors.
class CoefficientLines {
public:
    explicit CoefficientLines(std::istream& in) : in_(in) {}

    std::string next() {
        std::string line;
        // Counted before reading, so that an error names the line being read, starting from 1.
        ++number_;
        switch (ReadBoundedLine(in_, line)) {
            case LineRead::End:
                throw fault("input past end of file");
            case LineRead::TooLong:
                throw fault("a line longer than " + std::to_string(MaxLineLength) + " characters");
            case LineRead::Failed:
                throw fault("the file could not be read");
            case LineRead::Line:
                break;
        }
        // A byte-order mark before the first line, as in signal files.
        if (number_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        // Files with CR LF line ends leave a CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    // The integer of the next line.
    std::int32_t nextInt() {
        const std::string line = next();
        try {
            return textToInt32(line);
        } catch (const ProcError& e) {
            // Adds the line number, which the conversion cannot know.
            throw fault(e.what());
        }
    }

    std::int64_t number() const { return number_; }
    ProcError fault(const std::string& what) const { return ProcError("line " + std::to_string(number_) + ": " + what); }

private:
    std::istream& in_;
    std::int64_t number_ = 0;
};

using Samples = CheckedBuffer<float, LongBuffer>;

// Keeps the running peak of |x|; an equal value does not replace it.
void updatePeak(float x, float& peak) {
    if (std::fabs(x) > peak) peak = std::fabs(x);
}

// Scales so that the largest |x| becomes target: with a peak of 8 and a target of 32, a sample of
// -2 becomes -8. A zero peak throws before any sample is changed.
void scaleToPeak(Samples& x, float peak, double target) {
    double p = peak;
    if (p == 0.0) throw ProcError("division by zero");
    float* v = x.data();
    for (std::int32_t i = 0; i < SignalLength; ++i) v[i] = static_cast<float>(v[i] / p * target);
}

void generateGaussian(ExperimentState& s, const GeneratorInputs& in, Samples& x, float& peak) {
    float factor = 0;
    // Loaded before any noise is drawn, so a missing or faulty file leaves the random sequence
    // where it was.
    const Coefficients c = LoadCoefficients(in.CoefficientDir, s.CorrelationTime, &factor);

    auto output = std::make_unique<CheckedBuffer<float, LongBuffer>>();
    FiltNoise(SignalLength, c.K, {c.values.data(), c.values.size()},
              {output->data(), output->size()}, factor, s.Random);
    for (std::int32_t i = 0; i < SignalLength; ++i) {
        // Takes the filter's factor out again; the final amplitude comes from scaleToPeak alone.
        x[i] = toFloat32(divide((*output)[i], factor));
        updatePeak(x[i], peak);
    }
    scaleToPeak(x, peak, 44.0);
}

// Each sample is 0.949 of the one before plus the mean of twelve uniform numbers from [-32, 32),
// so neighbouring samples are correlated. The recursion starts from x[0] = 0.
void generateFlicker(ExperimentState& s, Samples& x, float& peak) {
    x[0] = 0;
    for (std::int32_t i = 1; i < SignalLength; ++i) {
        // A 16-bit integer, kept as a double between the twelve conversions.
        double c = 0;
        for (int k = 0; k < 12; ++k) {
            float d = static_cast<float>(64.0 * (s.Random.next() - 0.5));
            // The running sum is converted after every addition, so each step works on a whole
            // number; converting once after the loop would give other sums.
            c = toInt16Value(c + d);
        }
        float a = static_cast<float>(c / 12.0);
        x[i] = static_cast<float>(a + 0.949 * x[i - 1]);
        updatePeak(x[i], peak);
    }
    scaleToPeak(x, peak, 32.0);
}

// Subtracts 0.999 of the previous draw, taken as an integer, from each new one, so the sum over
// the signal nearly cancels. Draws of 10 and 20 give 10 and 20 - 9.99 = 10.01.
void generateZeroDc(ExperimentState& s, Samples& x, float& peak) {
    std::int16_t c = 0;
    for (std::int32_t i = 0; i < SignalLength; ++i) {
        float r = static_cast<float>(64.0 * (s.Random.next() - 0.5));
        x[i] = static_cast<float>(r - 0.999 * c);
        // Must follow the use of c above, which needs the previous draw.
        c = toInt16(r);
        updatePeak(x[i], peak);
    }
    scaleToPeak(x, peak, 32.0);
}

// The samples stay in [-32, 32) as drawn; this kind is not scaled to a peak.
void generateUniform(ExperimentState& s, Samples& x) {
    for (std::int32_t i = 0; i < SignalLength; ++i) {
        x[i] = static_cast<float>(64.0 * (s.Random.next() - 0.5));
    }
}

}  // namespace

Coefficients ReadCoefficients(std::istream& in) {
    Coefficients c;
    CoefficientLines lines(in);
    c.K = lines.nextInt();
    if (c.K < 1 || c.K > static_cast<std::int32_t>(MaxCoefficients)) {
        throw lines.fault("a count of " + std::to_string(c.K) + " coefficients; a file holds 1 to " +
                          std::to_string(MaxCoefficients));
    }
    // The content is ignored, but the line must exist and keep to the length limit.
    lines.next();
    bool anyNonZero = false;
    for (std::int64_t i = 0; i < c.K; ++i) {
        c.values[i] = lines.nextInt();
        anyNonZero = anyNonZero || c.values[i] != 0;
    }
    // Zero taps filter every noise to a zero signal, which cannot be scaled
    // to its peak.
    if (!anyNonZero) {
        throw ProcError("lines 3 to " + std::to_string(lines.number()) +
                        ": every coefficient is zero as a whole number; the filter would make no signal");
    }
    return c;
}

// Finds the name and factor, opens the file and parses it, putting the path in front of errors
// from the last two steps. *factor is set before the file is opened, so it may be changed even
// when the call throws.
Coefficients LoadCoefficients(const std::filesystem::path& dir, std::int16_t correlationTime, float* factor) {
    std::string name;
    float f = 0;
    if (!CoefficientFileFor(correlationTime, name, f)) {
        throw ProcError("no coefficient file for correlation time " + std::to_string(correlationTime));
    }
    if (factor) *factor = f;
    // Only a regular file no larger than the longest valid one is read: a
    // FIFO or a link to a device in its place would otherwise block the
    // reading or fill the memory.
    const std::filesystem::path path = dir / name;
    std::ifstream file;
    try {
        file = OpenRegularFile(path, MaxCoefficientFileBytes);
    } catch (const ProcError& e) {
        throw ProcError("cannot open coefficient file '" + path.string() + "': " + e.what());
    }
    try {
        return ReadCoefficients(file);
    } catch (const ProcError& e) {
        throw ProcError("coefficient file '" + path.string() + "': " + e.what());
    }
}

// The two arrays are matched by index: 30 stands third, giving the name "30" and the factor 0.033.
// A new time needs its factor at the same place, because a missing one would silently be zero. On
// failure factor is 0 and name is left alone.
bool CoefficientFileFor(std::int16_t correlationTime, std::string& name, float& factor) {
    // The filter factor of each time in CoefficientCorrelationTimes.
    static constexpr std::array<float, CoefficientCorrelationTimes.size()> factors = {0.2f, 0.1f, 0.033f, 0.02f,
                                                                                     0.01f};
    for (std::size_t i = 0; i < CoefficientCorrelationTimes.size(); ++i) {
        if (CoefficientCorrelationTimes[i] == correlationTime) {
            name = std::to_string(correlationTime);
            factor = factors[i];
            return true;
        }
    }
    factor = 0;
    return false;
}

void GenerateSignal(ExperimentState& s, const GeneratorInputs& in) {
    // Read for every kind, so a text that is no number fails even where the correlation time is
    // not used.
    s.CorrelationTime = textToInt16(in.CorrelationTimeText);

    // Everything is generated aside and committed only on success, so a
    // failure never leaves a half-made signal behind.
    auto x = std::make_unique<Samples>();
    // Each generator that scales its signal raises this from zero as it goes.
    float peak = 0;
    if (in.KindText == KindGaussianText) {
        generateGaussian(s, in, *x, peak);
    } else if (in.KindText == KindFlickerText) {
        generateFlicker(s, *x, peak);
    } else if (in.KindText == KindZeroDcText) {
        generateZeroDc(s, *x, peak);
    } else if (in.KindText == KindUniformText) {
        generateUniform(s, *x);
    } else {
        throw ProcError("unknown signal kind");
    }
    // Added after the scaling, so the peak is measured around zero: with a peak of 32 and a mean
    // of 4, the samples lie between -28 and 36.
    for (std::int32_t i = 0; i < SignalLength; ++i) {
        (*x)[i] = static_cast<float>((*x)[i] + s.TrueMean);
    }
    float* dst = s.SignalBuffer.data();
    const float* src = x->data();
    // The commit: nothing after it can fail. Random numbers drawn by a failed attempt are not
    // given back.
    std::copy(src, src + SignalLength, dst);
}

void BeginStartUp(ExperimentState& s, std::uint64_t seed) {
    s.Random.reseed(seed);
    s.MultiCurve = 0;
    s.TaskMode = TaskAveraging;
}

// Rejects values below 3 and draws again: 0.4 gives 2.4 and is refused, then 0.7 gives 4.2 and is
// kept. The number of draws varies with the seed, which shifts where later draws begin in the
// sequence.
void DrawTrueMean(ExperimentState& s) {
    float x = 0;
    do {
        x = static_cast<float>(6.0 * s.Random.next());
    } while (x < 3.0f);
    s.TrueMean = x;
}

}  // namespace estlab
