#include "render/sine_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Series on [0, pi/4] only, so the table needs no library call and comes out
// the same on every machine; cos(0) = 1 keeps the peak at exactly 65536.
constexpr double SeriesSin(double x) {
    double term = x, sum = x;
    for (int n = 1; n < 12; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double SeriesCos(double x) {
    double term = 1, sum = 1;
    for (int n = 1; n < 12; ++n) {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// 65536 x sin of q quarter-wave steps (0..256), truncated.
constexpr int32_t QuarterWave(int q) {
    double s = q <= 128 ? SeriesSin(kPi * q / 512) : SeriesCos(kPi * (256 - q) / 512);
    return static_cast<int32_t>(65536.0 * s);
}

struct SineTable {
    int32_t v[1024];
};

constexpr SineTable MakeSineTable() {
    SineTable t{};
    for (int i = 0; i < 1024; ++i) {
        if (i <= 256) t.v[i] = QuarterWave(i);
        else if (i <= 512) t.v[i] = QuarterWave(512 - i);
        else if (i <= 768) t.v[i] = -QuarterWave(i - 512);
        else t.v[i] = -QuarterWave(1024 - i);
    }
    return t;
}

constexpr SineTable kSine = MakeSineTable();
static_assert(kSine.v[0] == 0 && kSine.v[256] == 65536 && kSine.v[512] == 0 && kSine.v[768] == -65536);
static_assert(kSine.v[128] == 46340); // 65536 / sqrt 2 = 46340.95

} // namespace

const int32_t (&sine_table)[1024] = kSine.v;
