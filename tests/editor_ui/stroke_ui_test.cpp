// Strokes that join, end to end: while a button is held, each pointer
// position the editor sees is joined to the one before by the cells on the
// line between them, so a quick drag of a few `move` steps paints a line
// without gaps. The cells are worked out here as the cell nearest the line
// for each column (or row) it crosses; every line below is an odd number of
// cells long the longer way, so that no cell lies half way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editor_run.h"

namespace {

using namespace editor_ui;

using Cells = std::vector<std::pair<int, int>>;  // row, column

// The cells from (r0, c0) to (r1, c1), both ends included.
Cells line(int r0, int c0, int r1, int c1)
{
    const int rows = r1 - r0;
    const int columns = c1 - c0;
    const int steps = std::max(std::abs(rows), std::abs(columns));
    // round(a / b) for b > 0, the half way case left out by the lines chosen
    const auto nearest = [](int a, int b) { return (2 * a + (a >= 0 ? b : -b)) / (2 * b); };
    Cells cells;
    for (int i = 0; i <= steps; ++i)
        cells.emplace_back(r0 + (steps == 0 ? 0 : nearest(rows * i, steps)),
                           c0 + (steps == 0 ? 0 : nearest(columns * i, steps)));
    return cells;
}

// A drag with the left button through the cells, one `move` step each.
std::string drag(const Cells& through)
{
    std::string script = "move " + at_view(through[0].first, through[0].second) + "\npress left\n";
    for (std::size_t i = 1; i < through.size(); ++i)
        script += "move " + at_view(through[i].first, through[i].second) + "\n";
    return script + "release left\n";
}

Helmets painted(const std::vector<Cells>& lines, bool mirror = false)
{
    Helmets helmets = file_pictures(0);
    for (const Cells& cells : lines)
        for (const auto& [row, column] : cells) {
            cell(helmets[0], row, column) = START_COLOUR;
            if (mirror)
                cell(helmets[0], row, 47 - column) = START_COLOUR;
        }
    return helmets;
}

// The drag of a quick hand: three positions, two long lines at two angles.
TEST_F(EditorRun, AQuickDragPaintsEveryCellOnTheLinesBetween)
{
    const RunResult result = run(drag({{10, 2}, {12, 45}, {40, 45}}) + "key s\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(file(first), saved_file(painted({line(10, 2, 12, 45), line(12, 45, 40, 45)})));
}

// Steep, diagonal and backwards, each its own stroke; one undo step each.
TEST_F(EditorRun, StrokesJoinAtEveryAngle)
{
    const Cells steep = line(5, 40, 30, 20);
    const Cells diagonal = line(20, 5, 40, 25);
    const Cells back = line(46, 44, 41, 3);
    const std::string script = drag({{5, 40}, {30, 20}}) + drag({{20, 5}, {40, 25}}) +
                               drag({{46, 44}, {41, 3}}) + "dump all\nkey 26\ndump undone\n" +
                               "key s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    EXPECT_EQ(differences(dump("all"),
                          expected_pixels(first_screen(painted({steep, diagonal, back})[0]))),
              "");
    EXPECT_EQ(
        differences(dump("undone"), expected_pixels(first_screen(painted({steep, diagonal})[0]))),
        "");
    EXPECT_EQ(file(first), saved_file(painted({steep, diagonal})));
}

// With mirror painting every cell of the line paints its mirror too.
TEST_F(EditorRun, AMirroredStrokeJoinsBothSides)
{
    const RunResult result = run("key m\n" + drag({{44, 3}, {46, 20}}) + "key s\nkey q\n");
    expect_quit_cleanly(result);
    EXPECT_EQ(file(first), saved_file(painted({line(44, 3, 46, 20)}, true)));
}

// A stroke that leaves the view starts again where it comes back: nothing
// joins the cell where it left to the cell where it came in; and a press
// and release at one place paints that cell alone.
TEST_F(EditorRun, AStrokeThatLeavesTheViewStartsAgainWhereItComesBack)
{
    const std::string script = "move " + at_view(20, 5) + "\npress left\nmove 400 2\nmove " +
                               at_view(30, 30) + "\nmove " + at_view(30, 35) +
                               "\nrelease left\nclick left " + at_view(2, 40) + "\nkey s\nkey q\n";
    const RunResult result = run(script);
    expect_quit_cleanly(result);
    EXPECT_EQ(file(first), saved_file(painted({{{20, 5}}, line(30, 30, 30, 35), {{2, 40}}})));
}

}  // namespace
