// The window driver's input: SDL events turned into the machine's mouse,
// key and close state.
//
// Mouse positions are window coordinates mapped back through the picture
// rectangle to driver units (horizontal 0..639 = 2 x column, vertical
// 0..199), clamped over the bars. Typed characters come from text events;
// cursor, editing and function keys, the one-byte control keys and
// Ctrl+A..Ctrl+Z (1..26; SDL sends no text for control characters) come
// from key-down events. Key-downs of printable keys give nothing, so a
// character is never delivered twice; a keypad digit key gives its cursor
// code only when no text follows its key-down. Files dropped on the window
// go into the machine's drop queue. The keyboard buffer holds
// KEY_BUFFER_LIMIT bytes, like the PC's, so a held key stops soon after it
// is let go even when the program is slow to read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "display/keys.h"
#include "display/machine.h"
#include "display/window.h"
#include "display/window_driver.h"

namespace display_detail {

namespace {

// Longest a quick click is shown held while nobody asks: longer than any
// stretch in which a program looks at no button, such as the editor's
// press feedback of 3 ticks (about 0.16 s), so that a click made meanwhile
// is seen once it asks again.
constexpr Uint64 RELEASE_HOLD_MS = 500;
constexpr std::size_t KEY_BUFFER_LIMIT = 32;  // bytes; keys beyond it are dropped

struct InputState {
    int cursor_shown = -1;         // SDL_ShowCursor state last set; -1 none yet
    bool left_alt_down = false;    // at the last key event: its text is not a character
    std::uint8_t keypad_scan = 0;  // scan code of a keypad key-down not yet settled

    // A click whose press and release arrive between two mouse_status
    // answers (a touchpad tap, a quick click) would never show the button
    // down to a program that polls the state. Such a release is held back
    // until one answer has shown the button down, or until nobody asked for
    // RELEASE_HOLD_MS. down_reads: status_reads when each button went down.
    std::array<std::uint32_t, 3> down_reads{};
    std::uint16_t held_releases = 0;  // buttons up, still shown down
    std::array<std::uint32_t, 3> held_reads{};
    std::array<Uint64, 3> held_since_ms{};
};

InputState input;

// Window coordinate to pixel index 0..count-1 along one axis of the picture.
int to_pixel(int coordinate, int start, int length, int count)
{
    const long long offset = static_cast<long long>(coordinate) - start;
    if (offset <= 0 || length <= 0)
        return 0;
    const long long pixel = offset * count / length;
    return static_cast<int>(std::min<long long>(pixel, count - 1));
}

// Window coordinate to the drawn pixel under the middle of it, along one
// axis: the same coordinate where the two sizes agree.
int to_drawn(int coordinate, int window_length, int drawn_length)
{
    if (window_length <= 0 || drawn_length <= 0 || window_length == drawn_length)
        return coordinate;
    return static_cast<int>((2LL * coordinate + 1) * drawn_length / (2LL * window_length));
}

// Window coordinates are taken to the pixels the picture was last drawn
// at (more than one a coordinate on a screen of high density), then
// mapped back through the picture rectangle.
void set_mouse_position(int x, int y)
{
    const WindowState& window = window_state();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.window, &width, &height);
    const int drawn_w = window.drawn_w > 0 ? window.drawn_w : width;
    const int drawn_h = window.drawn_h > 0 ? window.drawn_h : height;
    const PictureRect r = picture_rect(drawn_w, drawn_h, window.square);
    Machine& m = machine();
    m.horizontal = static_cast<std::uint16_t>(
        2 * to_pixel(to_drawn(x, width, drawn_w), r.x, r.w, SCREEN_WIDTH));
    m.vertical =
        static_cast<std::uint16_t>(to_pixel(to_drawn(y, height, drawn_h), r.y, r.h, SCREEN_HEIGHT));
}

int button_index(Uint8 sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

constexpr int EXTENDED_CODE = 256;  // window_type_key: 256 + the scan code of an extended key

void type_keys(std::initializer_list<std::uint8_t> codes)
{
    if (machine().keys.count + codes.size() > KEY_BUFFER_LIMIT)
        return;  // a full keyboard buffer drops the key, as the BIOS does
    push_keys(std::span<const std::uint8_t>(codes.begin(), codes.size()));
}

// The keys of keys.h that the window has, by SDL's key code. The keypad's
// digit keys give their cursor key's codes when they type no digit. Space
// comes as text.
struct WindowKey {
    SDL_Keycode sym;
    NamedKey key;
    bool keypad;
};
constexpr std::array<WindowKey, 35> WINDOW_KEYS{{
    {SDLK_RETURN, NamedKey::enter, false},
    {SDLK_KP_ENTER, NamedKey::enter, false},
    {SDLK_ESCAPE, NamedKey::escape, false},
    {SDLK_BACKSPACE, NamedKey::backspace, false},
    {SDLK_TAB, NamedKey::tab, false},
    {SDLK_UP, NamedKey::up, false},
    {SDLK_DOWN, NamedKey::down, false},
    {SDLK_LEFT, NamedKey::left, false},
    {SDLK_RIGHT, NamedKey::right, false},
    {SDLK_HOME, NamedKey::home, false},
    {SDLK_END, NamedKey::end, false},
    {SDLK_PAGEUP, NamedKey::page_up, false},
    {SDLK_PAGEDOWN, NamedKey::page_down, false},
    {SDLK_INSERT, NamedKey::insert, false},
    {SDLK_DELETE, NamedKey::del, false},
    {SDLK_F1, NamedKey::f1, false},
    {SDLK_F2, NamedKey::f2, false},
    {SDLK_F3, NamedKey::f3, false},
    {SDLK_F4, NamedKey::f4, false},
    {SDLK_F5, NamedKey::f5, false},
    {SDLK_F6, NamedKey::f6, false},
    {SDLK_F7, NamedKey::f7, false},
    {SDLK_F8, NamedKey::f8, false},
    {SDLK_F9, NamedKey::f9, false},
    {SDLK_F10, NamedKey::f10, false},
    {SDLK_KP_8, NamedKey::up, true},
    {SDLK_KP_2, NamedKey::down, true},
    {SDLK_KP_4, NamedKey::left, true},
    {SDLK_KP_6, NamedKey::right, true},
    {SDLK_KP_7, NamedKey::home, true},
    {SDLK_KP_1, NamedKey::end, true},
    {SDLK_KP_9, NamedKey::page_up, true},
    {SDLK_KP_3, NamedKey::page_down, true},
    {SDLK_KP_0, NamedKey::insert, true},
    {SDLK_KP_PERIOD, NamedKey::del, true},
}};

// Ctrl+A..Ctrl+Z give their control codes, with or without Shift; 0 for
// any other key. The letter is the layout's; on a layout whose keys give
// no Latin letters, the key's place on a US keyboard. Ctrl with Alt (AltGr
// on some systems) types characters of its own and gives no code.
std::uint8_t control_letter(const SDL_Keysym& key)
{
    if ((key.mod & KMOD_CTRL) == 0 || (key.mod & KMOD_ALT) != 0)
        return 0;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return control_code(static_cast<char>('a' + (key.sym - SDLK_a)));
    if (key.sym >= 0x80 && (key.sym & SDLK_SCANCODE_MASK) == 0 && key.scancode >= SDL_SCANCODE_A &&
        key.scancode <= SDL_SCANCODE_Z)
        return control_code(static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A)));
    return 0;
}

void key_down(const SDL_Keysym& key)
{
    input.left_alt_down = (key.mod & KMOD_LALT) != 0;
    if (const std::uint8_t code = control_letter(key); code != 0) {
        type_keys({code});
        return;
    }
    for (const WindowKey& window_key : WINDOW_KEYS) {
        if (window_key.sym != key.sym)
            continue;
        const KeyCodes& codes = key_codes(window_key.key);
        if (window_key.keypad)
            input.keypad_scan = codes.code;  // unless its text follows
        else if (codes.extended)
            type_keys({0, codes.code});
        else
            type_keys({codes.code});
        return;
    }
}

// A keypad key types its digit or acts as a cursor key, depending on Num
// Lock, Shift and the keyboard layout; only the text event that follows
// its key-down tells which. Called before every other event and at the end
// of each batch.
void settle_keypad_key()
{
    if (input.keypad_scan != 0)
        type_keys({0, input.keypad_scan});
    input.keypad_scan = 0;
}

// Typed text, UTF-8: each printable ASCII character is one key. Other
// characters have no code here and are left out. Left Alt with a letter is
// a command chord, not typing.
void text_input(const char* text)
{
    if (input.left_alt_down)
        return;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F)
            type_keys({byte});
    }
}

void mouse_button(const SDL_MouseButtonEvent& event)
{
    set_mouse_position(event.x, event.y);
    const int index = button_index(event.button);
    if (index < 0)
        return;
    Machine& m = machine();
    const auto bit = static_cast<std::uint16_t>(1u << index);
    const auto slot = static_cast<std::size_t>(index);
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        m.buttons = static_cast<std::uint16_t>(m.buttons | bit);
        input.down_reads[slot] = m.status_reads;
        input.held_releases = static_cast<std::uint16_t>(input.held_releases & ~bit);
        ButtonPresses& presses = m.presses[slot];
        ++presses.count;
        presses.horizontal = m.horizontal;
        presses.vertical = m.vertical;
    } else if ((m.buttons & bit) != 0 && input.down_reads[slot] == m.status_reads) {
        input.held_releases = static_cast<std::uint16_t>(input.held_releases | bit);
        input.held_reads[slot] = m.status_reads;
        input.held_since_ms[slot] = SDL_GetTicks64();
    } else {
        m.buttons = static_cast<std::uint16_t>(m.buttons & ~bit);
    }
}

bool window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        machine().close_pending = true;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        picture_exposed();
        return true;
    default:
        return false;
    }
}

}  // namespace

bool handle_event(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT)
        input.keypad_scan = 0;  // the keypad key typed a character
    else
        settle_keypad_key();
    switch (event.type) {
    case SDL_QUIT:  // SIGINT or SIGTERM, as SDL reports them
        machine().close_pending = true;
        return true;
    case SDL_WINDOWEVENT:
        return window_event(event.window);
    case SDL_RENDER_DEVICE_RESET:
        renderer_reset();
        return true;
    case SDL_RENDER_TARGETS_RESET:  // the target is drawn anew at each present
        window_state().present_due = true;
        return true;
    case SDL_MOUSEMOTION:
        set_mouse_position(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse_button(event.button);
        return true;
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        return true;
    case SDL_KEYUP:
        input.left_alt_down = (event.key.keysym.mod & KMOD_LALT) != 0;
        return true;
    case SDL_TEXTINPUT:
        text_input(event.text.text);
        return true;
    case SDL_DROPFILE:
        push_drop(event.drop.file);
        SDL_free(event.drop.file);
        return true;
    case SDL_DROPTEXT:  // text dragged from another program: not a file
        SDL_free(event.drop.file);
        return false;
    case SDL_USEREVENT:  // window_type_key
        if (event.user.code >= 1 && event.user.code <= 0xFF)
            type_keys({static_cast<std::uint8_t>(event.user.code)});
        else if (event.user.code > EXTENDED_CODE && event.user.code <= EXTENDED_CODE + 0xFF)
            type_keys({0, static_cast<std::uint8_t>(event.user.code - EXTENDED_CODE)});
        return true;
    default:
        return false;
    }
}

bool take_events(bool pump)
{
    if (pump)
        SDL_PumpEvents();
    bool any_input = false;
    SDL_Event event{};
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        any_input = handle_event(event) || any_input;
    settle_keypad_key();
    return any_input;
}

// Shift flags from the keyboard's state, so that a Shift pressed before the
// window had the focus counts too.
void update_shift_flags()
{
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    std::uint8_t flags = 0;
    if (state[SDL_SCANCODE_RSHIFT] != 0)
        flags |= SHIFT_RIGHT;
    if (state[SDL_SCANCODE_LSHIFT] != 0)
        flags |= SHIFT_LEFT;
    machine().shift_flags = flags;
}

void update_cursor()
{
    const int wanted = pointer_visible() ? SDL_ENABLE : SDL_DISABLE;
    if (wanted != input.cursor_shown) {
        SDL_ShowCursor(wanted);
        input.cursor_shown = wanted;
    }
}

// Lets go of the releases held back once an answer has shown the button
// down, or when nobody asked for long enough.
void apply_held_releases()
{
    Machine& m = machine();
    const Uint64 now = SDL_GetTicks64();
    for (std::size_t slot = 0; slot < input.held_reads.size(); ++slot) {
        const auto bit = static_cast<std::uint16_t>(1u << slot);
        if ((input.held_releases & bit) == 0)
            continue;
        if (m.status_reads != input.held_reads[slot] ||
            now - input.held_since_ms[slot] >= RELEASE_HOLD_MS) {
            m.buttons = static_cast<std::uint16_t>(m.buttons & ~bit);
            input.held_releases = static_cast<std::uint16_t>(input.held_releases & ~bit);
        }
    }
}

bool releases_held()
{
    return input.held_releases != 0;
}

Uint32 ms_to_held_release()
{
    Uint32 wait_ms = FOREVER;
    const Uint64 now = SDL_GetTicks64();
    for (std::size_t slot = 0; slot < input.held_since_ms.size(); ++slot) {
        if ((input.held_releases & (1u << slot)) == 0)
            continue;
        const Uint64 due = input.held_since_ms[slot] + RELEASE_HOLD_MS;
        wait_ms = std::min<Uint32>(wait_ms, due > now ? static_cast<Uint32>(due - now) : 1);
    }
    return wait_ms;
}

void reset_input()
{
    input = InputState{};
}

// Through SDL's queue, so that a driver asleep in SDL_WaitEvent wakes.
void window_type_key(int code)
{
    if (window_state().window == nullptr)
        return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    SDL_PushEvent(&event);
}

}  // namespace display_detail
