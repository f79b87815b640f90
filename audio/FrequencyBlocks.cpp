#include "audio/FrequencyBlocks.h"

#include <algorithm>
#include <cmath>

namespace q9::audio {

namespace {

constexpr double kLow = 40.0, kHigh = 16000.0;

// In place, radix 2, over separate real and imaginary parts. The twiddle table holds
// e^(-2 pi i j / N) for j < N/2 of a size N that is a multiple of the transform's.
void fft(float* re, float* im, size_t n, const std::vector<float>& cosines, const std::vector<float>& sines)
{
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const size_t tableSize = 2 * cosines.size();
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2, stride = tableSize / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < half; ++k) {
                const float wr = cosines[k * stride], wi = sines[k * stride];
                const size_t a = i + k, b = a + half;
                const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
    }
}

} // namespace

FrequencyBlocks::FrequencyBlocks(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : 44100), ring_(kWindow, 0.0f), hann_(kWindow), re_(kWindow / 2), im_(kWindow / 2),
      cosines_(kWindow / 2), sines_(kWindow / 2)
{
    for (int i = 0; i < kWindow; ++i)
        hann_[size_t(i)] = 0.5f - 0.5f * std::cos(2.0f * float(M_PI) * float(i) / float(kWindow - 1));
    for (int k = 0; k < kWindow / 2; ++k) {
        const double angle = -2.0 * M_PI * k / kWindow;
        cosines_[size_t(k)] = float(std::cos(angle));
        sines_[size_t(k)] = float(std::sin(angle));
    }
    // 125 slices of the log scale; each takes at least one FFT bin.
    const double binHz = double(rate_) / kWindow;
    const double ratio = std::log(kHigh / kLow) / kUsedValues;
    for (int v = 0; v < kUsedValues; ++v) {
        const double from = kLow * std::exp(ratio * v), to = kLow * std::exp(ratio * (v + 1));
        int first = std::clamp(int(std::floor(from / binHz)), 1, kWindow / 2 - 1);
        int last = std::clamp(int(std::ceil(to / binHz)) - 1, first, kWindow / 2 - 1);
        bins_[size_t(v)] = {first, last};
    }
}

void FrequencyBlocks::addFrames(const int16_t* samples, size_t frames, int channels, const std::function<void(const Magnitudes&)>& block)
{
    if (channels < 1)
        return;
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[f * size_t(channels) + size_t(c)];
        ring_[head_] = sum / float(channels);
        head_ = (head_ + 1) % kWindow;
        filled_ = std::min<size_t>(filled_ + 1, kWindow);
        if (++sinceBlock_ >= kHop && filled_ == kWindow) {
            sinceBlock_ = 0;
            block(analyse());
        }
    }
}

Magnitudes FrequencyBlocks::analyse()
{
    // The ring from its oldest sample on, windowed, as N/2 complex values: even samples real, odd
    // ones imaginary (the input is real, so half a transform does).
    constexpr size_t n = kWindow, h = n / 2;
    static_assert((n & (n - 1)) == 0, "the window is a power of two");
    const auto sample = [this](size_t i) { return ring_[(head_ + i) & (n - 1)] * hann_[i]; };
    for (size_t j = 0; j < h; ++j) {
        re_[j] = sample(2 * j);
        im_[j] = sample(2 * j + 1);
    }
    fft(re_.data(), im_.data(), h, cosines_, sines_);
    // Bin k of the whole: E + W^k O, with E = (Z[k] + conj Z[h-k]) / 2, O = (Z[k] - conj Z[h-k]) / 2i.
    const auto power = [&](size_t k) {
        const size_t r = (h - k) & (h - 1);
        const float er = (re_[k] + re_[r]) / 2, ei = (im_[k] - im_[r]) / 2;
        const float orr = (im_[k] + im_[r]) / 2, oi = (re_[r] - re_[k]) / 2;
        const float xr = er + orr * cosines_[k] - oi * sines_[k], xi = ei + orr * sines_[k] + oi * cosines_[k];
        return xr * xr + xi * xi;
    };
    // Amplitude in sample units (a full-scale sine reads about 32767 in its bin, the Hann window's
    // gain of one half made good), the strongest bin of each slice.
    Magnitudes m{};
    const float scale = 4.0f / kWindow;
    for (int v = 0; v < kUsedValues; ++v) {
        float peak = 0; // squared
        for (int b = bins_[size_t(v)].first; b <= bins_[size_t(v)].second; ++b)
            peak = std::max(peak, power(size_t(b)));
        m[size_t(v)] = int32_t(std::lround(std::sqrt(peak) * scale / 4.0f)); // a quarter: loud music stays near 2000
    }
    return m;
}

} // namespace q9::audio
