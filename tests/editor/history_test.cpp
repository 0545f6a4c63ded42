// The undo history on its own: steps swap a helmet with its other version,
// a new step gives up the undone ones, and a full history drops its oldest.
#include <gtest/gtest.h>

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
