/*
 * Checks the options that the page sends, the words shown for a file's output rate, and the recipe
 * texts made from a conversion's settings. Options arrive as JSON and are taken into a PageOptions
 * all together or not at all. Those options then go into the recipes, where equal texts have to
 * mean an equal result.
 */
#include "cli/gui/page_options.h"

#include <gtest/gtest.h>

#include "cli/gui/page_recipe.h"

namespace {

TEST(PageOptions, TakeWhatTheCommandLineOffersAndNothingElse) {
    // A value's JSON type counts as well as its range: 1 is taken as a channel count but "1" is
    // not, and dither takes true but not 1.
    const struct {
        nlohmann::json sent;
        bool taken;
    } cases[] = {
        {{{"channels", 1}}, true},
        {{{"channels", 0}}, true},
        {{{"channels", 2}}, false},
        {{{"channels", "1"}}, false},
        {{{"id3v2", 3}}, true},
        {{{"id3v2", 4}}, true},
        {{{"id3v2", 2}}, false},
        {{{"importType", "flac"}}, true},
        {{{"importType", "aiff"}}, true},
        {{{"importType", "ogg"}}, false},
        {{{"importFormat", "s24"}}, true},
        {{{"importFormat", "float"}}, true},
        {{{"importFormat", "u8"}}, false},
        {{{"dither", true}}, true},
        {{{"dither", 1}}, false},
        {{{"importTags", false}}, true},
        {{{"importTags", "no"}}, false},
        {{{"id3v2", 3}, {"dither", "yes"}}, false},  // nothing of a refused change is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.dump());
        cli::PageOptions options;
        std::string error;
        EXPECT_EQ(cli::TakePageOptions(c.sent, options, error), c.taken);
        // The error text must be empty exactly when the change is taken.
        EXPECT_EQ(error.empty(), c.taken);
        // Compared with untouched defaults. In the row with id3v2 3 and a bad dither, the good
        // value must not stay behind.
        if (!c.taken) EXPECT_EQ(options, cli::PageOptions{});
        else EXPECT_NE(cli::PageOptionsJson(options), nlohmann::json()) << "taken: " << cli::PageOptionsJson(options);
    }
}

TEST(PageOptions, SayWhatRateEachFileGets) {
    // The first number is the rate written, the second the source's; a written rate of 0 means
    // that none is available.
    EXPECT_EQ(cli::OutputRateWords(48000, 48000), "48 kHz, kept");
    EXPECT_EQ(cli::OutputRateWords(32000, 48000), "32 kHz, from 48 kHz");
    EXPECT_EQ(cli::OutputRateWords(44100, 22050), "44.1 kHz, from 22.05 kHz");
    EXPECT_EQ(cli::OutputRateWords(0, 44100), "not offered at these settings");
}

TEST(PageOptions, MakeAnotherRecipeForEveryChoiceThatChangesTheFile) {
    cli::ExportChoices choices;
    choices.bitRateKbps = 128;
    choices.highQuality = false;
    choices.addTag = true;
    const cli::PageOptions options;
    cli::PageTag tag;
    // The text all later ones are compared with; each changes one thing against it, so a setting
    // left out of the recipe shows up as an unwanted match.
    const std::string base = cli::ExportRecipe(choices, 44100, options, tag);
    EXPECT_EQ(cli::ExportRecipe(choices, 44100, options, tag), base);
    EXPECT_NE(cli::ExportRecipe(choices, 48000, options, tag), base);
    cli::PageOptions mono;
    mono.channelCount = 1;
    EXPECT_NE(cli::ExportRecipe(choices, 44100, mono, tag), base);
    tag.genre = "Jazz";
    const std::string tagged = cli::ExportRecipe(choices, 44100, options, tag);
    EXPECT_NE(tagged, base);
    // Without a tag written, the tag's fields do not change the file.
    choices.addTag = false;
    // The left tag still has the genre "Jazz" and the right one is empty, yet both must give the
    // same text.
    EXPECT_EQ(cli::ExportRecipe(choices, 44100, options, tag), cli::ExportRecipe(choices, 44100, options, {}));
    cli::PageOptions flac;
    flac.importType = "flac";
    EXPECT_NE(cli::ImportRecipe(flac), cli::ImportRecipe(options));
}

}  // namespace
