// Installed like a real tool: the program on the PATH finds its module, with a manual page and shell completion,
// and the Debian package holds the same.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// Before each test the build tree is installed under a prefix inside the test's own folder, so the
// system's directories stay untouched. Some tests then look at the installed files, run the
// installed program or call its bash completion. The others have cpack build a Debian package from
// the same build tree and examine that with dpkg-deb and lintian.
class Install : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // The install's own output is dropped and "ok" is printed only if it succeeds, so the text
        // stands for the exit status. A fatal failure here keeps the test body from running.
        ASSERT_EQ(
            Shell("cmake --install '" MP3_BUILD_DIR "' --prefix '" + PathOf("prefix") + "' >/dev/null && echo ok"),
            "ok\n");
    }
};

TEST_F(Install, PutsTheProgramTheModuleThePageAndCompletionInPlace) {
    const struct {
        const char* file;
        // Bytes to be found anywhere in the file: the ELF and gzip marks, or a line of the script.
        // The ELF mark is written as two literals because the "E" would otherwise be read as
        // another digit of the hex escape.
        const char* holds;
    } cases[] = {{"bin/mp3host",
                  "\x7f"
                  "ELF"},
                 {"lib/mp3host/mp3handler.so",
                  "\x7f"
                  "ELF"},
                 {"share/man/man1/mp3host.1.gz", "\x1f\x8b"},
                 {"share/bash-completion/completions/mp3host", "complete -F _mp3host mp3host"},
                 {"share/zsh/vendor-completions/_mp3host", "#compdef mp3host"}};
    for (const auto& c : cases) {
        const std::string bytes = ReadFileBytes(PathOf("prefix/") + c.file);
        EXPECT_NE(bytes.find(c.holds), std::string::npos) << c.file;
    }
    // Rendering the page shows that man can read it, beyond its being a gzip file.
    EXPECT_NE(Shell("man -l '" + PathOf("prefix/share/man/man1/mp3host.1.gz") + "' 2>/dev/null").find("EXAMPLES"),
              std::string::npos);
}

// Without --module or MP3HANDLER_MODULE the installed program loads the installed module.
TEST_F(Install, InstalledProgramFindsItsModule) {
    // The variable is removed for this command, so a module named in the environment of the test
    // run cannot stand in for the installed one.
    const std::string program = "env -u MP3HANDLER_MODULE '" + PathOf("prefix/bin/mp3host") + "'";
    EXPECT_NE(Shell(program + " --version").find("lib/mp3host/mp3handler.so"), std::string::npos);
    const std::string tone = MakeTone("a.wav", 2, 44100, 0.2);
    EXPECT_NE(Shell(program + " export '" + tone + "' '" + PathOf("a.mp3") + "'").find("MP3 128 kbit/s"),
              std::string::npos);
}

TEST_F(Install, BashCompletesCommandsAndOptions) {
    const struct {
        const char* words;
        // Index of the word under the cursor, counting the program as 0: in "mp3host -q im" the
        // word "im" is 2.
        int current;
        const char* offered;
    } cases[] = {{"mp3host ex", 1, "export"},
                 {"mp3host -q im", 2, "import"},
                 {"mp3host export --bit", 2, "--bitrate"},
                 {"mp3host import a.mp3 --format f", 4, "float"},
                 {"mp3host info --js", 2, "--json"}};
    for (const auto& c : cases) {
        // Sets by hand the variables that bash fills in when Tab is pressed, with the cursor at
        // the end of the line, then calls the completion function and prints its offers. The words
        // stand unquoted in COMP_WORDS so that bash splits them.
        const std::string script = "source /usr/share/bash-completion/bash_completion; source '" +
                                   PathOf("prefix/share/bash-completion/completions/mp3host") + "'; COMP_WORDS=(" +
                                   c.words + "); COMP_CWORD=" + std::to_string(c.current) + "; COMP_LINE='" + c.words +
                                   "'; COMP_POINT=${#COMP_LINE}; _mp3host; echo \"${COMPREPLY[@]}\"";
        // The script contains both kinds of quotes, so it is run from a file instead of being
        // quoted once more on a command line.
        WriteFileBytes(PathOf("complete.sh"), script);
        EXPECT_NE(Shell("bash '" + PathOf("complete.sh") + "'").find(c.offered), std::string::npos) << c.words;
    }
}

TEST_F(Install, DebianPackageHoldsTheSameFiles) {
    // cpack runs inside the test's folder, where the package is looked for next.
    ASSERT_EQ(Shell("cd '" + folder_ +
                    "' && cpack -G DEB --config '" MP3_BUILD_DIR "/CPackConfig.cmake' >/dev/null && echo ok"),
              "ok\n");
    // The wildcard stays outside the quotes so that the shell expands it, whatever version and
    // architecture the file name carries.
    const std::string listing = Shell("dpkg-deb -c '" + folder_ + "'/mp3host_*.deb");
    for (const char* file : {"./usr/bin/mp3host", "./usr/lib/mp3host/mp3handler.so",
                             "./usr/share/man/man1/mp3host.1.gz", "./usr/share/bash-completion/completions/mp3host",
                             "./usr/share/doc/mp3host/copyright", "./usr/share/doc/mp3host/changelog.gz"})
        EXPECT_NE(listing.find(file), std::string::npos) << file << "\n" << listing;
    EXPECT_NE(Shell("dpkg-deb -f '" + folder_ + "'/mp3host_*.deb Depends").find("libmp3lame0"), std::string::npos);
}

// Debian's own checker finds no error: copyright, changelog, compressed page, stripped binaries, descriptions,
// a named maintainer. The module is loaded by path, so the maintainer scripts have no ldconfig to run.
TEST_F(Install, DebianPackagePassesLintian) {
    ASSERT_EQ(Shell("cd '" + folder_ +
                    "' && cpack -G DEB --config '" MP3_BUILD_DIR "/CPackConfig.cmake' >/dev/null && echo ok"),
              "ok\n");
    const std::string deb = "'" + folder_ + "'/mp3host_*.deb";
    // The status is printed after lintian's report, so one string holds both the findings and the
    // result.
    const std::string found = Shell("lintian --fail-on error " + deb + " 2>&1; echo status $?");
    EXPECT_NE(found.find("status 0"), std::string::npos) << found;
    EXPECT_EQ(found.find("E: "), std::string::npos) << found;
    // Joining the control files first makes grep print one count for all of them. If unpacking
    // fails nothing is printed, which does not equal "0" either. grep exits with 1 when it counts
    // none, hence the closing "true".
    EXPECT_EQ(Shell("dpkg-deb -e " + deb + " '" + PathOf("control") + "' && cat '" + PathOf("control") +
                    "'/* | grep -c ldconfig; true"),
              "0\n");
}

}  // namespace
}  // namespace cli_test
