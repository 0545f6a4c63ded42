// The undo history on its own: steps swap a helmet with its other version,
// a new step gives up the undone ones, and a full history drops its oldest.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>

#include "editor/history.h"

namespace {

FrameImage plain(std::uint8_t colour)
{
    FrameImage image{};
    image.fill(colour);
    return image;
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(allocate_history(history)); }

    // The helmet changes to `after`, as a command would change it.
    void change(int helmet, std::uint8_t after)
    {
        record_step(history, helmet, helmets[helmet]);
        helmets[helmet] = plain(after);
    }

    // Swaps the step in, as the editor does; -1 when there was none.
    int take(HistoryStep* step)
    {
        if (step == nullptr)
            return -1;
        std::swap(step->picture, helmets[step->helmet]);
        return step->helmet;
    }

    History history;
    std::array<FrameImage, 3> helmets{plain(0), plain(10), plain(20)};
};

TEST_F(HistoryTest, HoldsAtLeastAThousandStepsInAboutFourMegabytes)
{
    EXPECT_GE(HISTORY_STEPS, 1000u);
    EXPECT_LE(HISTORY_STEPS * sizeof(HistoryStep), HISTORY_BYTES);
    EXPECT_GT((HISTORY_STEPS + 1) * sizeof(HistoryStep), HISTORY_BYTES);
}

TEST_F(HistoryTest, UndoAndRedoSwapTheVersionsInOrder)
{
    change(1, 11);
    change(2, 21);
    change(1, 12);
    EXPECT_EQ(take(undo_step(history)), 1);
    EXPECT_EQ(helmets[1], plain(11));
    EXPECT_EQ(take(undo_step(history)), 2);
    EXPECT_EQ(helmets[2], plain(20));
    EXPECT_EQ(take(redo_step(history)), 2);
    EXPECT_EQ(helmets[2], plain(21));
    EXPECT_EQ(take(undo_step(history)), 2);
    EXPECT_EQ(take(undo_step(history)), 1);
    EXPECT_EQ(take(undo_step(history)), -1);  // nothing older
    EXPECT_EQ(helmets[1], plain(10));
    EXPECT_EQ(take(redo_step(history)), 1);
    EXPECT_EQ(take(redo_step(history)), 2);
    EXPECT_EQ(take(redo_step(history)), 1);
    EXPECT_EQ(take(redo_step(history)), -1);  // nothing newer
    EXPECT_EQ(helmets[0], plain(0));
    EXPECT_EQ(helmets[1], plain(12));
    EXPECT_EQ(helmets[2], plain(21));
}

TEST_F(HistoryTest, ANewStepGivesUpTheUndoneOnes)
{
    change(0, 1);
    change(0, 2);
    take(undo_step(history));
    change(0, 3);
    EXPECT_EQ(take(redo_step(history)), -1);
    EXPECT_EQ(take(undo_step(history)), 0);
    EXPECT_EQ(helmets[0], plain(1));
    EXPECT_EQ(take(undo_step(history)), 0);
    EXPECT_EQ(helmets[0], plain(0));
    EXPECT_EQ(take(undo_step(history)), -1);
}

TEST_F(HistoryTest, AFullHistoryDropsItsOldestStep)
{
    // Colour n % 200 after step n: one step more than there are slots.
    for (std::size_t n = 1; n <= HISTORY_STEPS + 1; ++n)
        change(0, static_cast<std::uint8_t>(n % 200));
    std::size_t undone = 0;
    while (take(undo_step(history)) != -1)
        ++undone;
    EXPECT_EQ(undone, HISTORY_STEPS);
    EXPECT_EQ(helmets[0], plain(1));  // the first change stays: its step went
    std::size_t redone = 0;
    while (take(redo_step(history)) != -1)
        ++redone;
    EXPECT_EQ(redone, HISTORY_STEPS);
    EXPECT_EQ(helmets[0], plain(static_cast<std::uint8_t>((HISTORY_STEPS + 1) % 200)));
}

// Where the file's helmets are: each case a series of moves, with whether
// the helmets are the file's after each. "c" a change, "u" undo, "r" redo,
// "s" save, "x" clear (a load).
struct SavedPlaceCase {
    const char* name;
    const char* moves;
    const char* at_saved;  // after each move: "y" at the file's place, "n" not
};

void PrintTo(const SavedPlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class SavedPlace : public HistoryTest, public ::testing::WithParamInterface<SavedPlaceCase> {};

TEST_P(SavedPlace, FollowsUndoAndRedo)
{
    const SavedPlaceCase& c = GetParam();
    ASSERT_EQ(std::strlen(c.moves), std::strlen(c.at_saved));
    EXPECT_TRUE(at_saved_place(history)) << "fresh";
    std::uint8_t colour = 100;
    for (std::size_t i = 0; c.moves[i] != '\0'; ++i) {
        switch (c.moves[i]) {
        case 'c':
            change(0, ++colour);
            break;
        case 'u':
            take(undo_step(history));
            break;
        case 'r':
            take(redo_step(history));
            break;
        case 's':
            mark_saved(history);
            break;
        case 'x':
            clear_history(history);
            break;
        }
        EXPECT_EQ(at_saved_place(history), c.at_saved[i] == 'y')
            << "after move " << i + 1 << " of " << c.moves;
    }
}

INSTANTIATE_TEST_SUITE_P(
    HistoryTest, SavedPlace,
    ::testing::Values(SavedPlaceCase{"UndoBackToTheLoad", "cuur", "nyyn"},
                      SavedPlaceCase{"UndoAndRedoAroundASave", "ccsuurr", "nnynnny"},
                      // A change after undoing past the save gives up the way back to it.
                      SavedPlaceCase{"ABranchBesideTheSave", "ccsucruu", "nnynnnnn"},
                      // A change made at the saved place leaves it one undo away.
                      SavedPlaceCase{"AChangeAfterTheSave", "csccuu", "nynnny"},
                      SavedPlaceCase{"AtTheFirstStepAfterALoad", "cucx", "nyny"}),
    [](const auto& info) { return std::string(info.param.name); });

// The oldest step made room for a new one: the place before it is out of
// reach, so undoing as far as can be never comes back to the load.
TEST_F(HistoryTest, ThePlaceOfAnOldLoadGoesWithTheOldestStep)
{
    for (std::size_t n = 0; n <= HISTORY_STEPS; ++n)
        change(0, static_cast<std::uint8_t>(n % 200));
    while (undo_step(history) != nullptr)
        EXPECT_FALSE(at_saved_place(history));
    mark_saved(history);  // saved with every step undone
    EXPECT_TRUE(at_saved_place(history));
    redo_step(history);
    EXPECT_FALSE(at_saved_place(history));
    undo_step(history);
    EXPECT_TRUE(at_saved_place(history));
}

TEST_F(HistoryTest, ClearingForgetsEveryStep)
{
    change(2, 5);
    take(undo_step(history));
    change(1, 6);
    clear_history(history);
    EXPECT_EQ(take(undo_step(history)), -1);
    EXPECT_EQ(take(redo_step(history)), -1);
    EXPECT_EQ(helmets[1], plain(6));
}

}  // namespace
