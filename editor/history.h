// The undo history: the last steps that changed a helmet, each undoable and
// then redoable.
//
// A step keeps one picture: the helmet's other version. Recording a step
// stores the helmet as it was before the change; undoing swaps that picture
// with the helmet, so the step then holds the version that redo brings back,
// and redoing swaps them again. Every step is one fixed slot, all allocated
// at start-up; when the slots are full the oldest step goes. The slots'
// memory is taken only as steps are recorded: the block comes from malloc,
// uncleared, whose pages the system gives memory at their first write.
//
// The history also knows where in it the helmets are as in the file (after
// a load or a save): undoing or redoing back to that place brings the file's
// helmets back, and nothing is left to save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/frame_codec.h"

struct HistoryStep {
    std::uint8_t helmet = 0;  // 0..39
    FrameImage picture{};     // before the change until undone, after it once undone
};

// At least 1,000 steps, and as many as 4 MiB of slots hold when that is more.
inline constexpr std::size_t HISTORY_BYTES = 4u << 20;
inline constexpr std::size_t HISTORY_MIN_STEPS = 1000;
inline constexpr std::size_t HISTORY_STEPS = HISTORY_BYTES / sizeof(HistoryStep) > HISTORY_MIN_STEPS
                                                 ? HISTORY_BYTES / sizeof(HistoryStep)
                                                 : HISTORY_MIN_STEPS;

// The place in the history of helmets that no step leads back to.
inline constexpr std::uint64_t NOWHERE = ~std::uint64_t{0};

struct FreeSteps {
    void operator()(HistoryStep* steps) const { std::free(steps); }
};

struct History {
    std::unique_ptr<HistoryStep[], FreeSteps> steps;  // HISTORY_STEPS slots, a ring
    std::size_t first = 0;                            // slot of the oldest step kept
    std::size_t count = 0;                            // steps kept, undone ones included
    std::size_t done = 0;                             // steps that can be undone (the rest redone)
    // Places count steps from the last clear: the helmets now are at place
    // dropped + done, dropped being the oldest steps that made room.
    std::uint64_t dropped = 0;
    std::uint64_t saved_at = 0;  // the place of the file's helmets, or NOWHERE
};

// Allocates the slots and empties the history; false when there is no
// memory for them.
bool allocate_history(History& history);

// Forgets every step, as when a file is loaded: the helmets as they are
// are the file's.
void clear_history(History& history);

// The helmets as they are now are those of the file: it was just saved.
void mark_saved(History& history);

// Whether the helmets are at the file's place in the history: nothing
// changed since the load or the save, or every change was undone or redone
// back to it.
bool at_saved_place(const History& history);

// A new step on helmet `helmet` whose picture before the change is `before`.
// Steps undone before it can no longer be redone, nor the file's place
// among them reached.
void record_step(History& history, int helmet, const FrameImage& before);

// The step that undo swaps back, and it counts as undone; or null when
// there is none. redo_step likewise for the next undone step.
HistoryStep* undo_step(History& history);
HistoryStep* redo_step(History& history);
