// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/spectr.h"

#include <fftw3.h>

#include <cmath>
#include <stdexcept>

#include "core/dsp/fftwplan.h"
#include "core/dsp/vectorclones.h"

namespace estlab {

namespace {

// One real-to-complex plan for the last segment length, reused by every call
// with that length.
class SegmentTransform {
public:
    ~SegmentTransform() { release(); }

    const fftwf_complex* run(std::int32_t n, const float* x) {
        if (n != n_) prepare(n);
        std::copy(x, x + n, in_);
        fftwf_execute(plan_);
        return out_;
    }

private:
    void prepare(std::int32_t n) {
        release();
        n_ = n;
        in_ = fftwf_alloc_real(static_cast<std::size_t>(n));
        out_ = fftwf_alloc_complex(static_cast<std::size_t>(n) / 2 + 1);
        const std::lock_guard lock(FftwPlannerLock());
        plan_ = fftwf_plan_dft_r2c_1d(n, in_, out_, kPlanFlags);
    }
    void release() {
        if (plan_) {
            const std::lock_guard lock(FftwPlannerLock());
            fftwf_destroy_plan(plan_);
        }
        fftwf_free(in_);
        fftwf_free(out_);
        plan_ = nullptr;
        in_ = nullptr;
        out_ = nullptr;
        n_ = 0;
    }

    std::int32_t n_ = 0;
    float* in_ = nullptr;
    fftwf_complex* out_ = nullptr;
    fftwf_plan plan_ = nullptr;
};

// |X_k| as hypot computes it for floats: the squares and their sum in double
// precision, one square root. Vectorized, in the widest registers the
// processor offers.
ESTLAB_VECTOR_BODY void magnitudesBody(const fftwf_complex* X, std::size_t bins, float* r) {
    for (std::size_t k = 0; k < bins; ++k) {
        const double re = X[k][0], im = X[k][1];
        r[k] = static_cast<float>(std::sqrt(re * re + im * im));
    }
}
ESTLAB_VECTOR_CLONES(magnitudes, (const fftwf_complex* X, std::size_t bins, float* r), (X, bins, r))

}  // namespace

void SPECTR(std::int32_t n, std::span<const float> x, std::span<float, SpectrOutputSize> r) {
    if (n < 1 || static_cast<std::size_t>(n) > x.size()) throw std::out_of_range("SPECTR: segment outside its source");
    const std::size_t bins = static_cast<std::size_t>(n) / 2;
    if (bins > r.size()) throw std::out_of_range("SPECTR: more bins than outputs");
    static thread_local SegmentTransform transform;
    const fftwf_complex* X = transform.run(n, x.data());
    magnitudes(X, bins, r.data());
}

}  // namespace estlab
