// Looking commands up in their table (commands.h).
#include "commands.h"

#include <cassert>
#include <initializer_list>

namespace {

// Letters are bound by their upper-case code.
int folded(int code)
{
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

}  // namespace

const CommandRow& command_row(Command command)
{
    for (const CommandRow& row : COMMANDS)
        if (row.command == command)
            return row;
    assert(false && "every command has its row");
    return COMMANDS[0];
}

std::span<const Key> keys_of(const CommandRow& row)
{
    std::size_t count = 0;
    while (count < row.keys.size() && row.keys[count].code != 0)
        ++count;
    return std::span<const Key>(row.keys.data(), count);
}

const CommandRow* command_of_key(int code, bool shift)
{
    const int key = folded(code);
    // A key with Shift held is the key itself unless it has a binding of
    // its own with Shift.
    for (const bool with_shift : {shift, false})
        for (const CommandRow& row : COMMANDS)
            for (const Key& bound : keys_of(row))
                if (bound.code == key && bound.shift == with_shift)
                    return &row;
    return nullptr;
}

bool shift_matters(int code)
{
    const int key = folded(code);
    for (const CommandRow& row : COMMANDS)
        for (const Key& bound : keys_of(row))
            if (bound.code == key && bound.shift)
                return true;
    return false;
}
