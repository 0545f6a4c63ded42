// The key and mouse lists, made from the command table (see key_lists.h).
#include "key_lists.h"

#include <cassert>
#include <algorithm>
#include <cctype>
#include <utility>

#include "screen_layout.h"

// Turns the command table and the mouse actions into text for several readers: a narrow box,
// wrapped plain text, Markdown tables, roff entries, a JavaScript module and a short banner. Small
// helpers name keys, wrap or escape words for one format, and a public function per list joins
// their results row by row, in table order. make_list picks one of these by format and runs it on
// the default tables; list_contents adds the blank lines a committed file wants, and find_list
// tells where in that file's text the result belongs. No state outlives a call: BoxLines holds
// some only while one box is built.
static_assert(HELP_TEXT_WIDTH == HELP_WIDTH - 2 && HELP_TEXT_LINES == HELP_LINES - 2,
              "the F1 box's text fills the box inside its frame");

namespace {

// ---------------------------------------------------------------- words

bool is_letter(int code)
{
    // Upper case only: the callers turn such a code into lower case by adding 'a' - 'A', which
    // would be wrong for a code that is lower case already.
    return code >= 'A' && code <= 'Z';
}

bool is_character(int code)
{
    // The blank and DEL (0x7F) are left out, since neither shows in print; such keys need an entry
    // in KEY_NAMES.
    return code > ' ' && code < 0x7F;
}

// Code and shift must both match, so a key with Shift and the same key without it need separate
// entries. The result points into KEY_NAMES, or is null when no entry matches.
const KeyName* key_name(const Key& key)
{
    for (const KeyName& named : KEY_NAMES)
        if (named.key.code == key.code && named.key.shift == key.shift)
            return &named;
    return nullptr;
}

// A key as the F1 box writes it: a character as itself (a letter in upper
// case), any other key by its name.
std::string box_name(const Key& key)
{
    // A shifted character goes on to the name lookup, because the bare character would not tell
    // the reader about Shift.
    if (is_character(key.code) && !key.shift)
        return std::string(1, static_cast<char>(key.code));
    const KeyName* named = key_name(key);
    assert(named != nullptr && "every key that is no character has its name");
    // With assertions off, a key without a name still gives readable text: code 200 becomes "key
    // 200".
    return named != nullptr ? named->name : "key " + std::to_string(key.code);
}

// A key as the documents write it: a letter in both cases, lower first.
std::vector<std::string> spoken_names(const Key& key)
{
    // 'Q' (81) gives 81 - 65 + 97 = 113, so the result is "q", "Q".
    if (is_letter(key.code) && !key.shift)
        return {std::string(1, static_cast<char>(key.code - 'A' + 'a')),
                std::string(1, static_cast<char>(key.code))};
    if (is_character(key.code) && !key.shift)
        return {std::string(1, static_cast<char>(key.code))};
    const KeyName* named = key_name(key);
    return {named != nullptr ? named->spoken : box_name(key)};
}

// Flattens the names of the row's keys into one list in key order; a plain letter adds two names,
// so the result can be longer than keys_of(row).
std::vector<std::string> spoken_names(const CommandRow& row)
{
    std::vector<std::string> names;
    for (const Key& key : keys_of(row))
        for (std::string& name : spoken_names(key))
            names.push_back(std::move(name));
    return names;
}

std::string joined(const std::vector<std::string>& words, std::string_view between)
{
    std::string text;
    for (const std::string& word : words) {
        // Testing the text instead of an index puts the separator between words only, with none
        // before the first.
        if (!text.empty())
            text += between;
        text += word;
    }
    return text;
}

// A description with its `code` marks as the plain text shows them: in
// double quotes.
std::string plain(std::string_view description)
{
    std::string text;
    // One character replaces one character, so the length stays the same and wrapped can count
    // columns on the result.
    for (char c : description)
        text += c == '`' ? '"' : c;
    return text;
}

// The words of text filled into lines of at most `width` characters, the
// first after `first`, the others after `rest`; a word longer than a line
// has a line of its own.
std::string wrapped(std::string_view text, std::size_t width, const std::string& first,
                    const std::string& rest)
{
    std::string out;
    std::string line = first;
    bool line_has_word = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // After the last word find gives npos, which min turns into the text's length; pos then
        // lands one past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        // Leading, trailing and repeated blanks give empty words; skipping them leaves one blank
        // between words.
        if (word.empty())
            continue;
        // The 1 is the blank before the word: at width 79 a line of 74 takes a word of 4 (79) but
        // not one of 5 (80). Without the line_has_word test, a word too long for any line would
        // first push out a line holding only the indent.
        if (line_has_word && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = rest;
            line_has_word = false;
        }
        if (line_has_word)
            line += ' ';
        line += word;
        line_has_word = true;
    }
    // The last line is still unwritten here. An empty text therefore gives `first` alone on a
    // line, so a row without a description would keep its keys.
    return out + line + "\n";
}

// The first button with this command wins; null means that the command has no button, which
// markdown_key_table shows as an empty cell.
const Button* button_of(Command command)
{
    for (const Button& button : BUTTONS)
        if (button.command == command)
            return &button;
    return nullptr;
}

// ---------------------------------------------------------------- the F1 box

// Where the second entry of a shared line begins, and the help after keys.
constexpr std::size_t BOX_SECOND_COLUMN = 12;
constexpr std::string_view BOX_KEYS_GAP = "  ";  // after keys that reach that column

// The keys of rows that share a line, in turns: the first key of each row,
// then the second of each.
std::vector<std::string> keys_in_turns(std::span<const CommandRow> rows)
{
    // Rows with keys A, B and C, D give A, C, B, D, so keys that belong together stand side by
    // side. A row with fewer keys drops out of the later turns, and MOST_KEYS bounds how many keys
    // of a row can appear.
    std::vector<std::string> names;
    for (std::size_t turn = 0; turn < MOST_KEYS; ++turn)
        for (const CommandRow& row : rows)
            if (turn < keys_of(row).size())
                names.push_back(box_name(keys_of(row)[turn]));
    return names;
}

// A line of the box's text, which starts one space in from its frame.
std::string indented(std::string_view text)
{
    std::string line(1, ' ');
    line += text;
    return line;
}

// Pads the keys so that the help starts in the second column. The leading blank counts: "F1" makes
// 3 characters and gets 9 blanks, while keys of 11 characters fill all 12 and get the two-blank
// gap instead, so keys and help don't run together.
std::string box_keyed_line(const std::string& keys, std::string_view help)
{
    std::string line = indented(keys);
    if (line.size() < BOX_SECOND_COLUMN)
        line.resize(BOX_SECOND_COLUMN, ' ');
    else
        line += BOX_KEYS_GAP;
    return line + std::string(help);
}

// The box's lines of keys, as they are made: an entry of one character key
// waits for a second one to share its line.
struct BoxLines {
    // Finished lines in their final order; help_box_lines also appends to them directly, and must
    // call flush before doing so while an entry may be waiting.
    std::vector<std::string> lines;
    std::string waiting;  // "K help", not yet written

    // Writes the waiting entry on a line of its own, or does nothing when there is none. The
    // exchange leaves `waiting` empty for certain, which a plain move would not promise, and empty
    // is what marks that nothing waits.
    void flush()
    {
        if (!waiting.empty())
            lines.push_back(indented(std::exchange(waiting, std::string())));
    }

    void put_short(std::string entry)
    {
        // The waiting entry may have up to 10 characters, since 1 + 10 = 11 leaves a blank before
        // column 12; the new one may also have up to 10, since 12 + 10 = 22 is the full width. "Q
        // quit" and "S save" share a line that ends at 12 + 6 = 18.
        if (!waiting.empty() && 1 + waiting.size() < BOX_SECOND_COLUMN &&
            BOX_SECOND_COLUMN + entry.size() <= HELP_TEXT_WIDTH) {
            std::string line = indented(std::exchange(waiting, std::string()));
            line.resize(BOX_SECOND_COLUMN, ' ');
            lines.push_back(line + entry);
            return;
        }
        // No pair was made, so the older entry goes out alone and the new one waits; this keeps
        // the entries in table order.
        flush();
        waiting = std::move(entry);
    }

    // Keys and their help on one line, or a line for each key when they do
    // not fit on one.
    void put_keyed(const std::vector<std::string>& keys, std::string_view help)
    {
        // An entry still waiting comes earlier in the table, so it has to be written before these
        // keys.
        flush();
        const std::string line = box_keyed_line(joined(keys, " "), help);
        // A single key has nothing left to split, so its line is kept even when it is too wide.
        if (line.size() <= HELP_TEXT_WIDTH || keys.size() == 1) {
            lines.push_back(line);
            return;
        }
        // The help is repeated beside each key, so every line can be read by itself.
        for (const std::string& key : keys)
            lines.push_back(box_keyed_line(key, help));
    }
};

// The keys of the rows whose tool waits for a click, and the last of them.
std::string tool_keys(std::span<const CommandRow> commands, std::size_t& last_tool)
{
    std::vector<std::string> keys;
    // The size stands for "no such row": it lies in no group's range, so help_box_lines then adds
    // no line about a click.
    last_tool = commands.size();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].tool == Tool::none)
            continue;
        // Only a tool's first key is listed, which keeps the line short; its other keys still
        // stand with its help.
        keys.push_back(box_name(keys_of(commands[i])[0]));
        last_tool = i;
    }
    return joined(keys, " ");
}

// ---------------------------------------------------------------- roff

std::string roff_escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // A backslash starts an escape in roff, so \e prints one; \- prints a minus sign, where a
        // bare - may be set as a hyphen.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// A word for a .B or .BR line: quoted when it holds a blank.
std::string roff_word(const std::string& word)
{
    // Without the quotes, roff would take a name with a blank as two arguments, and .BR would then
    // switch fonts in the middle of it.
    const std::string escaped = roff_escaped(word);
    return word.find(' ') == std::string::npos ? escaped : "\"" + escaped + "\"";
}

// The keys in bold, separated by roman commas.
std::string roff_keys(const std::vector<std::string>& words)
{
    if (words.size() == 1)
        return ".B " + roff_word(words[0]) + "\n";
    // .BR sets its arguments in bold and roman by turns, so each comma must be an argument of its
    // own between two keys: "q" and "Q" give .BR q ", " Q.
    std::string line = ".BR";
    for (std::size_t i = 0; i < words.size(); ++i)
        line += (i == 0 ? " " : " \", \" ") + roff_word(words[i]);
    return line + "\n";
}

// A description as a sentence: capital first letter, full stop, `code` in
// bold.
std::string roff_sentence(std::string_view description)
{
    std::string out;
    bool in_code = false;
    // Escaping comes first; done afterwards, it would also escape the backslashes of the \fB and
    // \fR added here.
    for (char c : roff_escaped(description)) {
        if (c == '`') {
            out += in_code ? "\\fR" : "\\fB";
            in_code = !in_code;
        } else {
            out += c;
        }
    }
    // A description that opens with a `code` mark starts with a backslash by now, which toupper
    // leaves alone, so the code keeps its case.
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    // roff reads a line that starts with a dot or an apostrophe as a request and would not print
    // it; \& has no width and makes it ordinary text.
    if (out.starts_with(".") || out.starts_with("'"))
        out.insert(0, "\\&");
    return out + ".\n";
}

// ---------------------------------------------------------------- others

std::string markdown_cell(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // A bare | would end the table cell early.
        if (c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

// Makes a single-quoted literal, so double quotes, such as those from plain, need no escape: it's
// becomes 'it\'s'. The text has to be a single line, because line breaks are copied as they are.
std::string js_string(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string pointer_help(const PointerAction& action)
{
    std::string help = action.mouse;
    // An empty place means that the action is not tied to one; skipping it avoids a blank before
    // the colon.
    if (action.place[0] != '\0')
        help += std::string(" ") + action.place;
    return help + ": " + plain(action.description);
}

}  // namespace

// Walks the table in groups of neighbouring rows with equal help and hands each group to BoxLines,
// which decides how lines are shared. The line about clicking follows the group that holds the
// last tool row, so moving tool rows in the table moves that line as well.
std::vector<std::string> help_box_lines(std::span<const CommandRow> commands,
                                        std::span<const PointerAction> pointer)
{
    BoxLines box;
    box.lines.push_back(" Keys");
    std::size_t last_tool = 0;
    const std::string waiting_tools = tool_keys(commands, last_tool);
    for (std::size_t first = 0; first < commands.size();) {
        std::size_t end = first + 1;
        // The string_view makes this compare the characters; two const char* would compare
        // addresses, which may differ for equal text.
        while (end < commands.size() &&
               std::string_view(commands[end].help) == commands[first].help)
            ++end;
        const std::vector<std::string> keys = keys_in_turns(commands.subspan(first, end - first));
        // Only a lone key of one character may share its line; a named key such as "F1" takes the
        // padded form even when it is short.
        if (keys.size() == 1 && keys[0].size() == 1)
            box.put_short(keys[0] + " " + commands[first].help);
        else
            box.put_keyed(keys, commands[first].help);
        // The last tool can be any row of the group, not just its first, hence the range test. The
        // flush keeps a tool's waiting entry above the line about clicking.
        if (last_tool >= first && last_tool < end) {
            box.flush();
            box.lines.push_back("   " + waiting_tools + ": then a click");
        }
        first = end;
    }
    box.flush();
    box.lines.push_back(" Mouse in the view");
    for (const PointerAction& action : pointer)
        for (const char* line : action.box)
            if (line != nullptr)
                box.lines.push_back(std::string(" ") + line);
    box.lines.push_back(" A key or click closes");
    return box.lines;
}

std::string text_key_list(std::span<const CommandRow> commands,
                          std::span<const PointerAction> pointer)
{
    constexpr std::size_t WIDTH = 79;
    const std::string indent(18, ' ');  // where the descriptions begin
    std::string text = "Keys:\n";
    for (const CommandRow& row : commands) {
        std::string keys = "  " + joined(spoken_names(row), ", ");
        // The keys keep at least two blanks before the descriptions at column 18: up to 16
        // characters stay on the description's line. Longer keys get their own line, and the
        // cleared string is then padded to 18 blanks, so the description begins in the same column
        // either way.
        if (keys.size() + 2 > indent.size()) {
            text += keys + "\n";
            keys.clear();
        }
        keys.resize(indent.size(), ' ');
        text += wrapped(plain(row.description), WIDTH, keys, indent);
    }
    text += "Mouse:\n";
    for (const PointerAction& action : pointer)
        text += wrapped(pointer_help(action), WIDTH, "  ", "      ");
    return text;
}

std::string markdown_key_table(std::span<const CommandRow> commands)
{
    std::string text = "| Key | Button | What it does |\n|---|---|---|\n";
    for (const CommandRow& row : commands) {
        std::vector<std::string> keys;
        // Goes key by key, not through the row's flat name list, because the code marks depend on
        // the key: characters get them, names of keys stay plain.
        for (const Key& key : keys_of(row))
            for (const std::string& name : spoken_names(key))
                keys.push_back(is_character(key.code) && !key.shift ? "`" + name + "`" : name);
        std::string label;
        if (const Button* button = button_of(row.command)) {
            label = button->label;
            // A label that starts with a letter reads as a word; one that starts with a sign is
            // set as code, so Markdown does not take it for markup.
            if (!std::isalpha(static_cast<unsigned char>(label[0])))
                label = "`" + label + "`";
        }
        // The description goes in with its ` marks, which mean code in Markdown too.
        text += "| " + joined(keys, ", ") + " | " + label + " | " + markdown_cell(row.description) +
                " |\n";
    }
    return text;
}

std::string markdown_mouse_table(std::span<const PointerAction> pointer)
{
    std::string text = "| Mouse | Where | What it does |\n|---|---|---|\n";
    for (const PointerAction& action : pointer)
        text += std::string("| ") + markdown_cell(action.mouse) + " | " +
                markdown_cell(action.place) + " | " + markdown_cell(action.description) + " |\n";
    return text;
}

// .TP takes the next line as the entry's tag and what follows as its indented text, so the keys
// must fill exactly one line and the sentence must come after it.
std::string man_key_entries(std::span<const CommandRow> commands)
{
    std::string text;
    for (const CommandRow& row : commands)
        text += ".TP\n" + roff_keys(spoken_names(row)) + roff_sentence(row.description);
    return text;
}

std::string man_mouse_entries(std::span<const PointerAction> pointer)
{
    std::string text;
    for (const PointerAction& action : pointer) {
        std::string where = action.mouse;
        if (action.place[0] != '\0')
            where += std::string(" ") + action.place;
        // The mouse action and its place form one tag, wholly in bold, so .B takes the rest of the
        // line and no quoting is needed.
        text += ".TP\n.B " + roff_escaped(where) + "\n" + roff_sentence(action.description);
    }
    return text;
}

// Takes the row's first key, so the order of keys in the table matters here. 'Q' (81) is sent as
// 113, the code of "q"; codes other than letters go unchanged.
int key_to_send(const CommandRow& row)
{
    const Key& key = keys_of(row)[0];
    assert(!key.shift && "a key that the page can send without Shift");
    return is_letter(key.code) ? key.code - 'A' + 'a' : key.code;
}

std::string commands_module(std::span<const CommandRow> commands,
                            std::span<const PointerAction> pointer)
{
    std::string text =
        "// The editor's commands and mouse actions, made from its command table\n"
        "// (editor/commands.h) by helmed_keys when the site is built.\n"
        "export const COMMANDS = [\n";
    for (const CommandRow& row : commands) {
        // These are the names as the F1 box shows them, for display; the code to send goes
        // separately into `key`, as a number.
        std::vector<std::string> keys;
        for (const Key& key : keys_of(row))
            keys.push_back(js_string(box_name(key)));
        text += "  { command: " + js_string(row.id) + ", name: " + js_string(row.name) +
                ", keys: [" + joined(keys, ", ") + "], key: " + std::to_string(key_to_send(row)) +
                ", help: " + js_string(row.help) + " },\n";
    }
    text += "];\nexport const POINTER_ACTIONS = [\n";
    for (const PointerAction& action : pointer)
        text += "  { name: " + js_string(action.name) +
                ", help: " + js_string(pointer_help(action)) + " },\n";
    return text + "];\n";
}

std::string banner_key_list(std::span<const CommandRow> commands)
{
    // Each command's keys and name stay on one line.
    std::string text;
    std::string line = "Keys:";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::vector<std::string> keys;
        for (const Key& key : keys_of(commands[i]))
            keys.push_back(box_name(key));
        std::string entry = joined(keys, " or ") + " " + commands[i].name;
        // Lowers the first letter of the name, found by counting back from the end: "F2 or S Save"
        // has 12 characters and the name 4, so index 8 changes and the result is "F2 or S save".
        // This must come before the comma or full stop is added, which would shift the count.
        entry[entry.size() - std::string_view(commands[i].name).size()] =
            static_cast<char>(std::tolower(static_cast<unsigned char>(commands[i].name[0])));
        entry += i + 1 < commands.size() ? "," : ".";
        // The 1 is the blank before the entry. A full line is written and the entry starts the
        // next one without a blank, so no entry is split.
        if (line.size() + 1 + entry.size() > 79) {
            text += line + "\n";
            line.clear();
        } else {
            line += ' ';
        }
        line += entry;
    }
    return text + line + "\nF1 in the editor shows every key and mouse action.\n";
}

// Pairs each ListFormat with its name. A new format needs a row and a larger size here and in the
// header, and a case in make_list.
const std::array<ListName, 8> LIST_NAMES = {{
    {ListFormat::help_box, "box"},
    {ListFormat::text, "text"},
    {ListFormat::markdown_keys, "markdown-keys"},
    {ListFormat::markdown_mouse, "markdown-mouse"},
    {ListFormat::man_keys, "man-keys"},
    {ListFormat::man_mouse, "man-mouse"},
    {ListFormat::commands_module, "js"},
    {ListFormat::banner, "banner"},
}};

std::string make_list(ListFormat format)
{
    // Each function is called with its default tables. The box's lines are joined here because
    // help_box_lines returns them without line ends; the other results already end with one.
    switch (format) {
    case ListFormat::help_box: {
        std::string text;
        for (const std::string& line : help_box_lines())
            text += line + "\n";
        return text;
    }
    case ListFormat::text:
        return text_key_list();
    case ListFormat::markdown_keys:
        return markdown_key_table();
    case ListFormat::markdown_mouse:
        return markdown_mouse_table();
    case ListFormat::man_keys:
        return man_key_entries();
    case ListFormat::man_mouse:
        return man_mouse_entries();
    case ListFormat::commands_module:
        return commands_module();
    case ListFormat::banner:
        return banner_key_list();
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

// The marks must match whole lines of the files character for character, so a mark changed here
// has to change in its file as well. Files with two lists need different marks for each. The roff
// lists are not spaced, since blank lines there would show as extra space on the page.
const std::array<GeneratedList, 5> GENERATED_LISTS = {{
    {"README.md", "<!-- keys: made from editor/commands.h by helmed_keys --update -->",
     "<!-- end of keys -->", ListFormat::markdown_keys, true},
    {"README.md", "<!-- mouse: made from editor/commands.h by helmed_keys --update -->",
     "<!-- end of mouse -->", ListFormat::markdown_mouse, true},
    {"docs/helmed.1.in", ".\\\" keys: made from editor/commands.h by helmed_keys --update",
     ".\\\" end of keys", ListFormat::man_keys, false},
    {"docs/helmed.1.in", ".\\\" mouse: made from editor/commands.h by helmed_keys --update",
     ".\\\" end of mouse", ListFormat::man_mouse, false},
    {"windows/README.txt.in", "The keys and the mouse (F1 in the editor lists them too):",
     "Closing the window counts as Quit.", ListFormat::text, true},
}};

std::string list_contents(const GeneratedList& list)
{
    const std::string made = make_list(list.format);
    // `made` ends with a line break already, so one more on each side gives exactly one blank line
    // before and after.
    return list.spaced ? "\n" + made + "\n" : made;
}

namespace {

// Where the whole line `line` starts in text, searching from `from`, and
// whether it occurs there only once.
std::size_t find_line(std::string_view text, std::string_view line, std::size_t from, bool& once)
{
    std::size_t found = std::string_view::npos;
    int count = 0;
    // Going on from at + 1 instead of stopping at the first match is what lets a second copy be
    // counted.
    for (std::size_t at = text.find(line, from); at != std::string_view::npos;
         at = text.find(line, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == '\n';
        const std::size_t after = at + line.size();
        // A line break must follow directly, so a mark at the very end of the text without one
        // does not count, and neither does one followed by a carriage return.
        const bool ends = after < text.size() && text[after] == '\n';
        if (starts && ends) {
            if (count++ == 0)
                found = at;
        }
    }
    // With several matches `found` still holds the first, so callers must test `once` before they
    // use the result.
    once = count == 1;
    return found;
}

}  // namespace

// On success [begin, end) is the text between the two marks, so list_contents can replace it and
// both marks stay. On failure `why` holds the reason, and begin and end are not to be used, as
// begin may have been set already.
bool find_list(std::string_view text, const GeneratedList& list, std::size_t& begin,
               std::size_t& end, std::string& why)
{
    bool once = false;
    const std::size_t first = find_line(text, list.first, 0, once);
    if (!once) {
        why = std::string(list.file) + " needs the line \"" + list.first + "\" once";
        return false;
    }
    // The 1 steps over the line break that find_line made sure of: a mark of 20 characters at 10
    // gives begin 31.
    begin = first + std::string_view(list.first).size() + 1;
    // Searching from begin enforces the order: a last line above the first is not seen. When the
    // marks are neighbours, begin equals end and the list is empty.
    end = find_line(text, list.last, begin, once);
    if (!once) {
        why = std::string(list.file) + " needs the line \"" + list.last + "\" once, after \"" +
              list.first + "\"";
        return false;
    }
    return true;
}
