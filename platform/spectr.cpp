/*
 * Computes the amplitudes of the low half of a real segment's discrete Fourier transform. SPECTR
 * checks the sizes, has a transform object kept across calls copy and transform the segment, and
 * writes the modulus of each bin. Plan and buffers are rebuilt only when n differs from the last
 * length.
 */
#include "spectr.h"

#include <fftw3.h>

#include <cmath>
#include <stdexcept>

namespace estlab {

namespace {

// One real-to-complex plan for the last segment length, reused by every call
// with that length.
class SegmentTransform {
public:
    ~SegmentTransform() { release(); }

    // The result points into out_, so it holds only until the next run.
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
        plan_ = fftwf_plan_dft_r2c_1d(n, in_, out_, FFTW_ESTIMATE);
    }
    void release() {
        if (plan_) fftwf_destroy_plan(plan_);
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

}  // namespace

void SPECTR(std::int32_t n, std::span<const float> x, std::span<float, SpectrOutputSize> r) {
    if (n < 1 || static_cast<std::size_t>(n) > x.size()) throw std::out_of_range("SPECTR: segment outside its source");
    // The transform gives n / 2 + 1 bins and the last is dropped: n = 512 fills r[0] to r[255].
    const std::size_t bins = static_cast<std::size_t>(n) / 2;
    if (bins > r.size()) throw std::out_of_range("SPECTR: more bins than outputs");
    static SegmentTransform transform;
    const fftwf_complex* X = transform.run(n, x.data());
    for (std::size_t k = 0; k < bins; ++k) r[k] = std::hypot(X[k][0], X[k][1]);
}

}  // namespace estlab
