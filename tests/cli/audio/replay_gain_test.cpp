#include "cli/audio/replay_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

double PeakAtGain(const cli::ReplayGain& gain) { return gain.peak * std::pow(10.0, gain.gainDb / 20.0); }

// Clip prevention as its frames hold it: the written gain ("%.2f dB") keeps the peak at or below the limit, and
// is the largest hundredth of a dB that does, so that it lowers no further than needed.
TEST(ReplayGainLimit, TheWrittenGainKeepsThePeakAtOrBelowTheLimitAndLowersNoFurther) {
    struct Case {
        double gainDb, peak, limit;
        bool lowered;
    };
    const Case cases[] = {
        {13.50, 0.869673, 1.0, true},                 // a quiet track with a click
        {-13.10, 0.706460, 1.0, false},               // a loud track: a negative gain pushes nothing up
        {20 * std::log10(1 / 0.5), 0.5, 1.0, false},  // exactly at full scale
        {6.03, 0.5, 1.0, true},                       // just above
        {3.0, 0.9, std::pow(10.0, -1 / 20.0), true},  // loudgain's -k limit of -1 dBTP
        {10.0, 0.0, 1.0, false},                      // silence has no peak to keep
        {0.0, 1.3, 1.0, true},                        // a decode beyond full scale is lowered below 0 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gainDb << " dB, peak " << c.peak << ", limit " << c.limit);
        const cli::ReplayGain limited = cli::ReplayGain{c.gainDb, c.peak}.LimitedTo(c.limit);
        EXPECT_EQ(limited.lowered, c.lowered);
        if (!c.lowered) {
            EXPECT_EQ(limited.gainDb, c.gainDb);
            continue;
        }
        const cli::ReplayGain written{std::atof(limited.GainText().c_str()), c.peak};
        EXPECT_LE(PeakAtGain(written), c.limit);
        EXPECT_GT(PeakAtGain({written.gainDb + 0.01, c.peak}), c.limit);
        EXPECT_FALSE(c.limit == 1.0 && written.Clips());
    }
}

}  // namespace
