// The script driver end to end: keys, mouse, shift, the virtual clock, the
// end of a script and bad scripts, through the probe program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "probe_run.h"

namespace {

// A test name from any text: its letters and digits, behind the case number.
std::string case_name(std::size_t index, const std::string& text)
{
    std::string name = "Case" + std::to_string(index) + "_";
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

using probe::run;
using test_support::ScratchDir;
using Lines = std::vector<std::string>;

// A script refused before the probe's first call: status 2, nothing done,
// and the one message naming the script's line.
void expect_refused(const probe::Run& r, const ScratchDir& dir, int line, const std::string& reason)
{
    EXPECT_EQ(r.result.status, 2);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.result.err, "probe: " + dir.file("test.script") + ":" + std::to_string(line) +
                                ": " + reason + "\n");
}

int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---- keys ---------------------------------------------------------------

struct KeyCase {
    const char* argument;  // what follows "key "
    const char* codes;     // what read_key gives, in order
};
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "key " << c.argument;
}

class NamedKey : public testing::TestWithParam<KeyCase> {};

TEST_P(NamedKey, GivesItsCodes)
{
    const KeyCase& c = GetParam();
    const int count = std::count(c.codes, c.codes + std::strlen(c.codes), ' ') + 1;
    ScratchDir dir;
    const auto r =
        run(dir, std::string("key ") + c.argument + "\n", {"keys", std::to_string(count), "avail"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{std::string("keys ") + c.codes, "avail 0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Script, NamedKey,
    testing::Values(KeyCase{"Enter", "13"}, KeyCase{"Escape", "27"}, KeyCase{"Space", "32"},
                    KeyCase{"Tab", "9"}, KeyCase{"Backspace", "8"}, KeyCase{"Up", "0 72"},
                    KeyCase{"Down", "0 80"}, KeyCase{"Left", "0 75"}, KeyCase{"Right", "0 77"},
                    KeyCase{"Home", "0 71"}, KeyCase{"End", "0 79"}, KeyCase{"PageUp", "0 73"},
                    KeyCase{"PageDown", "0 81"}, KeyCase{"Insert", "0 82"},
                    KeyCase{"Delete", "0 83"}, KeyCase{"F1", "0 59"}, KeyCase{"F2", "0 60"},
                    KeyCase{"F3", "0 61"}, KeyCase{"F4", "0 62"}, KeyCase{"F5", "0 63"},
                    KeyCase{"F6", "0 64"}, KeyCase{"F7", "0 65"}, KeyCase{"F8", "0 66"},
                    KeyCase{"F9", "0 67"}, KeyCase{"F10", "0 68"},
                    // One character is that character, a digit too.
                    KeyCase{"c", "99"}, KeyCase{"C", "67"}, KeyCase{"+", "43"}, KeyCase{"-", "45"},
                    KeyCase{"Y", "89"}, KeyCase{"5", "53"}, KeyCase{";", "59"}, KeyCase{"#", "35"},
                    // Two or more digits are a code.
                    KeyCase{"27", "27"}, KeyCase{"0x1b", "27"}, KeyCase{"05", "5"},
                    KeyCase{"255", "255"}, KeyCase{"0xFF", "255"}, KeyCase{"00", "0"}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        return case_name(info.index, info.param.argument);
    });

TEST(ScriptKeys, ExtendedKeyIsTwoReadsWithTheSecondAlreadyWaiting)
{
    ScratchDir dir;
    const auto r = run(dir, "key Up\n", {"until-key", "key", "avail", "key", "avail"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"polls 200", "key 0", "avail 1", "key 72", "avail 0"}));
}

TEST(ScriptKeys, TypePutsEveryCharacterOfTheLineInAtOnce)
{
    ScratchDir dir;
    // Separate key lines arrive one moment apart; one type line all at once,
    // with its ';' and blanks as keys.
    const auto typed =
        run(dir, "type a;b c\nkey z\n", {"until-key", "drain", "until-key", "drain"});
    ASSERT_EQ(typed.result.status, 0) << typed.result.err;
    EXPECT_EQ(typed.lines, (Lines{"polls 200", "drain 97 59 98 32 99", "polls 189", "drain 122"}));

    const auto keyed = run(dir, "key a\nkey b\n", {"until-key", "drain", "until-key", "drain"});
    ASSERT_EQ(keyed.result.status, 0) << keyed.result.err;
    EXPECT_EQ(keyed.lines, (Lines{"polls 200", "drain 97", "polls 197", "drain 98"}));
}

// The keyboard buffer holds 4,096 keys for the script: a line may put that
// many at once; one key more is a bad line, and keys that pile up unread
// past it end the program where the line that overflows takes place.
TEST(ScriptKeys, ALineMayTypeAsManyKeysAsTheBufferHolds)
{
    ScratchDir dir;
    const std::string full(4096, 'k');
    const auto r = run(dir, "type " + full + "\nkey z; key Up\n",
                       {"until-key", "keys", "4096", "until-key", "drain"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[1].size(), std::string("keys").size() + 4096 * 4);  // " 107" each
    EXPECT_EQ(r.lines[3], "drain 122 0 72");

    // 1 + 4,096 keys on one line.
    expect_refused(run(dir, "key a\nkey b; type " + full + "\n", {"mode"}), dir, 2,
                   "more than 4096 keys at once");
}

TEST(ScriptKeys, KeysPilingUpPastTheBufferEndTheProgramAtTheLineThatOverflows)
{
    ScratchDir dir;
    const std::string half(2048, 'k');
    // Nobody reads: 2,048 + 2,048 keys fit, the 4,097th does not.
    const auto r = run(dir, "type " + half + "\ntype " + half + "\n# full\nkey x\n", {"idle"});
    EXPECT_EQ(r.result.status, 2);
    EXPECT_EQ(r.result.err, "probe: " + dir.file("test.script") +
                                ":4: the keyboard buffer is full (4096 keys not read)\n");
}

TEST(ScriptKeys, StepsOnOneLineHappenTogether)
{
    ScratchDir dir;
    const auto r = run(dir, "key a; key Up ; key b\n", {"until-key", "drain"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"polls 200", "drain 97 0 72 98"}));
}

// ---- step timing ------------------------------------------------------------

struct TimingCase {
    const char* name;
    const char* script;
    const char* polls;  // key_available calls until the key is seen
};
void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class StepTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(StepTiming, KeyIsSeenAtItsMoment)
{
    ScratchDir dir;
    const auto r = run(dir, GetParam().script, {"until-key"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{std::string("polls ") + GetParam().polls}));
}

INSTANTIATE_TEST_SUITE_P(
    Script, StepTiming,
    testing::Values(TimingCase{"FirstStepAfterOneGap", "key a\n", "200"},
                    TimingCase{"CommentsAndBlankLinesAreNoSteps",
                               "# a comment\n\n   \n  # indented\nkey a\n", "200"},
                    TimingCase{"EachLineIsOneGapLater", "move 1 1\nmove 2 2\nkey a\n", "600"},
                    TimingCase{"GapSetsTheSpacing", "gap 50\nmove 1 1\nkey a\n", "100"},
                    TimingCase{"GapZeroGivesOneMomentAPoll", "gap 0\nmove 1 1\nmove 2 2\nkey a\n",
                               "3"},
                    // 4 ticks are 219.7 ms, rounded up to 220.
                    TimingCase{"WaitAddsItsTicks", "move 1 1\nwait 4\nkey a\n", "620"},
                    TimingCase{"WaitsAddUp", "wait 2; wait 2\nkey a\n", "420"},
                    TimingCase{"SetUpLinesTakeNoTime", "no-mouse\nkey a\nno-vga\n", "200"},
                    // The click's press and release are moments of their own; the key
                    // on its line joins the release.
                    TimingCase{"ClickIsThreeMoments", "click left 1 1; key a\n", "600"},
                    TimingCase{"CarriageReturnsAreIgnored", "move 1 1\r\nkey a\r\n", "400"}),
    [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST(ScriptClock, ReadKeyOnAnEmptyBufferWaitsThroughStepsUntilAKey)
{
    ScratchDir dir;
    // read_key is called at 1 ms; the move at 200 ms gives no key, the key
    // at 400 ms does; the clock then stands at 400 ms, so the tick count
    // has grown by 400 * 18.2 / 1000 = 7 ticks by the next call.
    const auto r = run(dir, "move 10 20\nkey a\n", {"key", "status", "ticks"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"key 97", "status 0 10 20", "ticks 655367"}));
}

TEST(ScriptClock, TicksStartAtTenInTheMorningAndGrowAtTheBiosRate)
{
    ScratchDir dir;
    // Far-off last step, so that the script does not end while we poll.
    const auto r = run(dir, "wait 1000\nkey a\n",
                       {"ticks", "poll", "9998", "ticks", "poll", "54999", "ticks"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // 1 ms: 655,360; 10,000 ms: + 182.06; 65,000 ms: + 1,183.4.
    EXPECT_EQ(r.lines, (Lines{"ticks 655360", "ticks 655542", "ticks 656543"}));
}

TEST(ScriptClock, TicksStepSetsTheCountAndMidnightWrapsIt)
{
    ScratchDir dir;
    const auto r = run(dir, "ticks 1573030\nwait 1000\nkey a\n",
                       {"poll", "200", "ticks", "poll", "999", "ticks"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // At 201 ms: 1,573,030. At 1,201 ms: 1,001 ms later, 18 ticks on, past
    // the day's 1,573,040 ticks: 8.
    EXPECT_EQ(r.lines, (Lines{"ticks 1573030", "ticks 8"}));
}

TEST(ScriptClock, WaitsAtTheTopOfTheirRangeAddUpWithoutOverflow)
{
    ScratchDir dir;
    std::string waits;
    for (int i = 0; i < 33; ++i)
        waits += "wait 4294967295; ";
    const auto r = run(dir, waits + "\nkey a\n", {"key", "ticks"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // 33 x 4,294,967,295 ticks = 141,733,920,735 ticks, each wait rounded up
    // to whole ms, then 200 ms of gap and the 1 ms of the ticks call: 3 more
    // whole ticks. From 655,360, modulo 1,573,040 a day: 526,018.
    EXPECT_EQ(r.lines, (Lines{"key 97", "ticks 526018"}));
}

TEST(ScriptClock, PollingThroughALongWaitJumpsToAMinuteBeforeTheNextStep)
{
    ScratchDir dir;
    // A minute of polls (60,000 ms, 1 ms each) after the start, then the
    // clock stands a minute before the key; 60,000 polls more reach it.
    const auto r = run(dir, "wait 4294967295\nkey a\n", {"until-key", "ticks"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "polls 120000");
    // The key at 235,903,197,241 ms (the wait rounded up, plus 200), the
    // ticks call 1 ms later: 4,294,967,295 + 3 ticks after 655,360, less
    // 2,730 days of 1,573,040: 1,223,458.
    EXPECT_EQ(r.lines[1], "ticks 1223458");
}

TEST(ScriptClock, AWaitOfLessThanAMinuteIsPolledThrough)
{
    ScratchDir dir;
    // wait 1000: 54,925.5 ms, rounded up to 54,926; the key at 55,126 ms.
    const auto r = run(dir, "wait 1000\nkey a\n", {"until-key"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"polls 55126"}));
}

// ---- mouse and shift ----------------------------------------------------------

TEST(ScriptMouse, PressCountsAreClearedByEachQueryAndKeepTheLastPosition)
{
    ScratchDir dir;
    const auto r = run(dir,
                       "click left 100 50\nclick left 300 150\nclick right 7 8\n"
                       "move 5 6; press middle\n",
                       {"poll", "2600", "press", "0", "press", "0", "press", "1", "press", "1",
                        "press", "2", "status", "press", "7"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"press 0 2 300 150", "press 0 0 300 150", "press 1 1 7 8",
                              "press 1 0 7 8", "press 2 1 5 6", "status 4 5 6", "press 7 0 0 0"}));
}

TEST(ScriptMouse, ButtonIsDownBetweenPressAndRelease)
{
    ScratchDir dir;
    const auto r = run(dir, "move 639 199\npress left\npress right\nrelease left\nrelease right\n",
                       {"poll", "400", "status", "poll", "200", "status", "poll", "200", "status",
                        "poll", "200", "status"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"status 1 639 199", "status 3 639 199", "status 2 639 199",
                              "status 0 639 199"}));
}

TEST(ScriptMouse, NoMouseReportsNothingDownAndNoPresses)
{
    ScratchDir dir;
    // no-mouse applies wherever it stands, here after the presses.
    const auto r = run(dir, "move 10 10; press left\nclick right 20 20\nno-mouse\n",
                       {"reset", "show", "poll", "1000", "status", "press", "0", "press", "1"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"reset 0", "status 0 0 0", "press 0 0 0 0", "press 1 0 0 0"}));
}

TEST(ScriptShift, ShiftOnHoldsTheLeftShiftKey)
{
    ScratchDir dir;
    const auto r = run(dir, "shift on\nshift off\n",
                       {"shift", "poll", "200", "shift", "poll", "200", "shift"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"shift 0", "shift 2", "shift 0"}));
}

// ---- video mode -----------------------------------------------------------------

TEST(ScriptVideo, ModeSwitchesAndNoVgaRefusesModeThirteen)
{
    ScratchDir dir;
    const auto vga = run(dir, "", {"mode", "vga", "mode", "leave", "mode"});
    ASSERT_EQ(vga.result.status, 0) << vga.result.err;
    EXPECT_EQ(vga.lines, (Lines{"mode 3", "mode 19", "mode 19", "mode 3", "mode 3"}));

    // Refused from another mode too: the answer is 3 and the mode stays.
    const auto no_vga = run(dir, "key a\nno-vga\n", {"vga", "mode", "text", "7", "vga", "mode"});
    ASSERT_EQ(no_vga.result.status, 0) << no_vga.result.err;
    EXPECT_EQ(no_vga.lines, (Lines{"mode 3", "mode 3", "mode 7", "mode 3", "mode 7"}));
}

// ---- the end of a script ----------------------------------------------------------

struct EndCase {
    const char* name;
    const char* script;
    const char* polls;
};
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ScriptEnd, TenSecondsAfterTheLastStepEndWithStatusThree)
{
    ScratchDir dir;
    const auto r = run(dir, GetParam().script, {"idle"});
    EXPECT_EQ(r.result.status, 3);
    EXPECT_EQ(r.result.err, "probe: script ended\n");
    EXPECT_EQ(r.lines, (Lines{std::string("polls ") + GetParam().polls}));
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptEnd,
    testing::Values(EndCase{"EmptyScript", "", "10000"},
                    EndCase{"OnlyComments", "# nothing\n\nno-mouse\n", "10000"},
                    EndCase{"AfterTheLastStep", "key a\nkey b\n", "10400"},
                    // A trailing wait delays no step.
                    EndCase{"TrailingWait", "key a\nwait 100\n", "10200"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(ScriptEnd, ReadKeyWithNoStepLeftEndsAtOnce)
{
    ScratchDir dir;
    const auto r = run(dir, "key a\n", {"key", "key", "mode"});
    EXPECT_EQ(r.result.status, 3);
    EXPECT_EQ(r.result.err, "probe: script ended\n");
    EXPECT_EQ(r.lines, (Lines{"key 97"}));
}

TEST(ScriptClose, CloseMakesReadKeyGiveZeroAfterTheWaitingKeys)
{
    ScratchDir dir;
    const auto r =
        run(dir, "key a; close\nkey b\n", {"key", "key", "key", "close", "close", "key"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // The waiting key first; then 0 as long as the request is pending; once
    // taken, read_key waits again and gets the next key.
    EXPECT_EQ(r.lines, (Lines{"key 97", "key 0", "key 0", "close 1", "close 0", "key 98"}));
}

// ---- window title and dropped files ------------------------------------------------

// The title each dump wrote, without its newline; "" when the file is
// missing or does not end in one.
std::string dumped_title(const ScratchDir& dir, const std::string& name)
{
    const auto bytes = test_support::read_file(dir.file(name + ".title"));
    if (bytes.empty() || bytes.back() != '\n')
        return "";
    return std::string(bytes.begin(), bytes.end() - 1);
}

TEST(ScriptTitle, EachDumpWritesTheTitleOfThatMoment)
{
    ScratchDir dir;
    test_support::write_text(dir.file("test.script"), "dump first\ndump second\ndump third\n");
    test_support::RunOptions options;
    options.cwd = dir.path();
    options.env["HELMET_SCRIPT"] = dir.file("test.script");
    // Until the program sets a title, it is the program's name without its
    // folders. Set titles are kept as UTF-8.
    const auto r = test_support::run_program(
        "display_probe",
        {"some/folder/probe", "poll", "200", "title", "* HÉLMETS.DAT - helmet 6 - helmed", "poll",
         "200", "title", "one", "title", "h\xC3\xA9lmets.dat - saved - helmed", "poll", "200"},
        options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dumped_title(dir, "first"), "probe");
    EXPECT_EQ(dumped_title(dir, "second"), "* HÉLMETS.DAT - helmet 6 - helmed");
    EXPECT_EQ(dumped_title(dir, "third"), "hélmets.dat - saved - helmed");
}

struct TitleCase {
    const char* name;
    std::string set;
    std::string shown;
    bool text = true;  // false: bytes that are no UTF-8, which no Windows command line holds
};
void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleText : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleText, IsKeptAsOneLineOfWellFormedUtf8)
{
    if (!GetParam().text && test_support::target_is_windows())
        GTEST_SKIP()
            << "the title goes in as an argument, and a Windows command line holds only text";
    ScratchDir dir;
    const auto r = run(dir, "dump shot\n", {"title", GetParam().set, "poll", "200"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(dumped_title(dir, "shot"), GetParam().shown);
}

const std::string U_FFFD = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Script, TitleText,
    testing::Values(
        TitleCase{"Empty", "", ""},
        // A line break or another control character would break the line.
        TitleCase{"ControlCharacters", "a\nb\tc\x7F", "a" + U_FFFD + "b" + U_FFFD + "c" + U_FFFD},
        // Each byte that is not part of a character shows as U+FFFD: a Latin-1
        // e acute, a cut-off two-byte form, an overlong '/', a surrogate.
        TitleCase{"MalformedBytes", "\xE9t\xC3 \xC0\xAF\xED\xA0\x80",
                  U_FFFD + "t" + U_FFFD + " " + U_FFFD + U_FFFD + U_FFFD + U_FFFD + U_FFFD, false},
        TitleCase{"FourByteCharacter", "\xF0\x9F\x8F\x81 flag", "\xF0\x9F\x8F\x81 flag"},
        // 1,023 bytes of room: 511 two-byte characters fit, the 512th would
        // reach byte 1,024.
        TitleCase{"LongTitleCutAtACharacter",
                  [] {
                      std::string t;
                      for (int i = 0; i < 600; ++i)
                          t += "é";
                      return t;
                  }(),
                  [] {
                      std::string t;
                      for (int i = 0; i < 511; ++i)
                          t += "é";
                      return t;
                  }()}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST(ScriptDrop, DroppedPathsWaitInOrderAsWrittenAndAreTakenOnce)
{
    ScratchDir dir;
    // The path is the rest of the line after one blank: blanks and ';'
    // belong to it. Steps before a drop on its line happen with it.
    const auto r = run(dir, "drop  two  blanks.dat\nkey a; drop h\xC3\xA9;x.dat # not a comment\n",
                       {"drops", "until-key", "drops", "drops"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"drops end", "polls 400", "drop  two  blanks.dat",
                              "drop h\xC3\xA9;x.dat # not a comment", "drops end", "drops end"}));
}

TEST(ScriptDrop, ReadKeyDoesNotReturnForADrop)
{
    ScratchDir dir;
    const auto r = run(dir, "drop a.dat\nkey b\n", {"key", "drops"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.lines, (Lines{"key 98", "drop a.dat", "drops end"}));
}

TEST(ScriptDrop, PathOfTheSystemsLongestLengthIsTakenOneLongerIsABadLine)
{
    ScratchDir dir;
    const std::string longest = "/" + std::string(4094, 'p');  // 4,095 bytes
    const auto fits = run(dir, "drop " + longest + "\n", {"poll", "200", "drops"});
    ASSERT_EQ(fits.result.status, 0) << fits.result.err;
    EXPECT_EQ(fits.lines, (Lines{"drop " + longest, "drops end"}));

    expect_refused(run(dir, "key a\ndrop " + longest + "p\n", {"drops"}), dir, 2,
                   "drop path longer than 4095 bytes");
}

TEST(ScriptDrop, SixteenDropsWaitTheSeventeenthEndsTheProgram)
{
    ScratchDir dir;
    std::string script;
    for (int i = 1; i <= 17; ++i)
        script += "drop " + std::to_string(i) + ".dat\n";
    const auto r = run(dir, script, {"poll", "3200", "drops", "poll", "200"});
    ASSERT_EQ(r.lines.size(), 17u);
    EXPECT_EQ(r.lines[0], "drop 1.dat");
    EXPECT_EQ(r.lines[15], "drop 16.dat");
    EXPECT_EQ(r.lines[16], "drops end");
    // Taken in time, they make room: the 17th fits.
    EXPECT_EQ(r.result.status, 0) << r.result.err;

    const auto untaken = run(dir, script, {"idle"});
    EXPECT_EQ(untaken.result.status, 2);
    EXPECT_EQ(untaken.result.err,
              "probe: " + dir.file("test.script") + ":17: 16 dropped files not taken\n");
}

TEST(ScriptDrop, PathWithAZeroByteIsABadLine)
{
    ScratchDir dir;
    expect_refused(run(dir, std::string("drop a\0b.dat\n", 14), {"drops"}), dir, 1,
                   "a path has no zero byte");
}

// ---- bad scripts ------------------------------------------------------------------

struct BadLine {
    const char* line;
};
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.line;
}

class BadScript : public testing::TestWithParam<BadLine> {};

TEST_P(BadScript, EndsBeforeAnythingElseWithStatusTwoNamingFileAndLine)
{
    ScratchDir dir;
    // Line 4: after a comment, a blank line and a good step.
    const auto r =
        run(dir, std::string("# test\n\nkey a\n") + GetParam().line + "\nkey b\n", {"mode", "vga"});
    EXPECT_EQ(r.result.status, 2);
    EXPECT_TRUE(r.lines.empty());
    const std::string where = "probe: " + dir.file("test.script") + ":4: ";
    EXPECT_EQ(r.result.err.rfind(where, 0), 0u) << r.result.err;
    EXPECT_EQ(count_of(r.result.err, "\n"), 1) << r.result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadScript,
    testing::Values(BadLine{"jump"}, BadLine{"Key a"}, BadLine{"key"}, BadLine{"key Foo"},
                    BadLine{"key up"}, BadLine{"key 256"}, BadLine{"key 0x"}, BadLine{"key a b"},
                    BadLine{"key é"}, BadLine{"type"}, BadLine{"move 640 0"}, BadLine{"move 0 200"},
                    BadLine{"move 1"}, BadLine{"move -1 0"}, BadLine{"move 1 2 3"},
                    BadLine{"press"}, BadLine{"press up"}, BadLine{"release Left"},
                    BadLine{"click left 1"}, BadLine{"click 1 2"}, BadLine{"shift"},
                    BadLine{"shift yes"}, BadLine{"ticks 1573040"}, BadLine{"ticks"},
                    BadLine{"wait"}, BadLine{"wait -1"}, BadLine{"wait 1.5"}, BadLine{"gap x"},
                    BadLine{"wait 4294967296"}, BadLine{"wait 0x100000000"},
                    BadLine{"wait 99999999999999999999999"}, BadLine{"gap 86400001"},
                    BadLine{"ticks 18446744073709551616"}, BadLine{"key 0x100"},
                    BadLine{"move 0x280 0"}, BadLine{"click left 0 0xC8"}, BadLine{"dump"},
                    BadLine{"drop"}, BadLine{"drop "}, BadLine{"close now"},
                    BadLine{"no-vga please"}, BadLine{"key a; jump"}, BadLine{"move 1 2; ;x"}),
    [](const testing::TestParamInfo<BadLine>& info) {
        return case_name(info.index, info.param.line);
    });

// A script of at most 16 MiB with lines of at most 1 MiB is read; one byte
// more of either is refused before anything else happens.
TEST(BadScript, ScriptAndLineSizesAreCapped)
{
    ScratchDir dir;
    const std::string longest_line = "#" + std::string((1u << 20) - 1, '.');  // 1 MiB
    std::string largest;
    for (int i = 0; i < 16; ++i)
        largest += longest_line.substr(0, longest_line.size() - 1) + "\n";
    ASSERT_EQ(largest.size(), 16u << 20);

    const auto fits = run(dir, longest_line + "\nkey a\n", {"key"});
    EXPECT_EQ(fits.result.status, 0) << fits.result.err;
    EXPECT_EQ(fits.lines, (Lines{"key 97"}));
    const auto largest_fits = run(dir, largest, {"mode"});
    EXPECT_EQ(largest_fits.result.status, 0) << largest_fits.result.err;

    expect_refused(run(dir, "key a\n" + longest_line + ".\n", {"mode"}), dir, 2,
                   "line longer than 1 MiB");

    const auto too_large = run(dir, largest + "\n", {"mode"});
    EXPECT_EQ(too_large.result.status, 2);
    EXPECT_TRUE(too_large.lines.empty());
    EXPECT_EQ(too_large.result.err,
              "probe: script " + dir.file("test.script") + " is larger than 16 MiB\n");
}

TEST(BadScript, EndlessScriptIsRefusedAsTooLarge)
{
    test_support::RunOptions options;
    options.env["HELMET_SCRIPT"] = "/dev/zero";
    const auto r = test_support::run_program("display_probe", {"probe", "mode"}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, "probe: script /dev/zero is larger than 16 MiB\n");
}

TEST(BadScript, UnreadableScriptEndsWithStatusTwoNamingTheFile)
{
    ScratchDir dir;
    for (const std::string& path : {dir.file("missing.script"), dir.path()}) {
        test_support::RunOptions options;
        options.env["HELMET_SCRIPT"] = path;
        const auto r = test_support::run_program("display_probe", {"probe", "mode"}, options);
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_TRUE(r.out.empty()) << path;
        EXPECT_EQ(r.err, "probe: cannot read script " + path + "\n");
    }
}

}  // namespace
