// The undo history as a ring of fixed slots (see history.h).
#include "history.h"

#include <cstdlib>
#include <type_traits>

namespace {

HistoryStep& slot(History& history, std::size_t n)
{
    return history.steps[(history.first + n) % HISTORY_STEPS];
}

}  // namespace

bool allocate_history(History& history)
{
    // Every slot is written whole (record_step) before it is read, so the
    // block is taken as it comes: untouched pages serve as they are, and no
    // system clears 4 MiB first (a calloc does on the web page, at every
    // start of the editor).
    static_assert(std::is_trivially_copyable_v<HistoryStep> &&
                  std::is_trivially_destructible_v<HistoryStep>);
    history.steps.reset(
        static_cast<HistoryStep*>(std::malloc(HISTORY_STEPS * sizeof(HistoryStep))));
    clear_history(history);
    return history.steps != nullptr;
}

void clear_history(History& history)
{
    history.first = 0;
    history.count = 0;
    history.done = 0;
    history.dropped = 0;
    history.saved_at = 0;
}

void mark_saved(History& history)
{
    history.saved_at = history.dropped + history.done;
}

bool at_saved_place(const History& history)
{
    return history.saved_at == history.dropped + history.done;
}

void record_step(History& history, int helmet, const FrameImage& before)
{
    if (history.saved_at != NOWHERE && history.saved_at > history.dropped + history.done)
        history.saved_at = NOWHERE;  // it lay among the undone steps given up now
    history.count = history.done;    // the undone steps are given up
    if (history.count == HISTORY_STEPS) {
        history.first = (history.first + 1) % HISTORY_STEPS;  // the oldest goes
        --history.count;
        ++history.dropped;
    }
    HistoryStep& step = slot(history, history.count);
    step.helmet = static_cast<std::uint8_t>(helmet);
    step.picture = before;
    ++history.count;
    history.done = history.count;
}

HistoryStep* undo_step(History& history)
{
    if (history.done == 0)
        return nullptr;
    --history.done;
    return &slot(history, history.done);
}

HistoryStep* redo_step(History& history)
{
    if (history.done == history.count)
        return nullptr;
    return &slot(history, history.done++);
}
