// The window driver: mode 0x13 in a resizable SDL2 window.
//
// Picture: the program's 8-bit frame buffer stays the truth. It is shown
// scaled by a whole number per axis (each frame buffer pixel repeated),
// then stretched linearly to the picture rectangle: every source row and
// column gets the same share of window pixels, with at most one blended
// pixel at each edge. The picture rectangle is the largest 4:3 one that
// fits the window (each pixel 1.2 times as tall as wide), or with
// HELMET_ASPECT=square the largest whole-number multiple of 320 x 200;
// black bars fill the rest.
//
// By default the driver does that scaling itself, straight into the
// window's framebuffer (SDL_GetWindowSurface, with
// SDL_HINT_FRAMEBUFFER_ACCELERATION 0 so that SDL does not build the
// framebuffer through OpenGL; in a browser a surface of the canvas's own
// pixels, which the window system puts on the canvas): per picture column
// and row a sample (source
// pixel, its neighbour and a weight) made once per window size, each source
// row scaled across once, each picture row a copy of one or a blend of two.
// On machines without a GPU (Mesa's software rasteriser, virtual machines,
// remote desktops) SDL's OpenGL renderer costs about 50 ms and 85 MB before
// the first picture, and its software renderer needs two stretches a
// present; this way a whole 1920 x 1440 picture takes a few milliseconds.
// With HELMET_RENDERER=gpu (or a framebuffer that is not 32 bits a pixel)
// an SDL renderer does it: the frame buffer is converted through a
// 256-entry ARGB table into one 320 x 200 streaming texture, drawn with
// nearest sampling into an intermediate target at the whole-number scale,
// and the target linearly into the picture rectangle.
//
// Input: SDL events are turned into the machine's mouse, key and close
// state. Mouse positions are window coordinates, taken to the pixels the
// picture was last drawn at (more than one a coordinate on a screen of high
// density) and mapped back through the picture rectangle to driver units
// (horizontal 0..639 = 2 x column, vertical 0..199), clamped over the bars.
// Typed characters come from text events; cursor, editing and function
// keys, the one-byte control keys and Ctrl+A..Ctrl+Z (1..26; SDL sends no
// text for control characters) come from key-down events. Key-downs of
// printable keys give nothing, so a character is never delivered twice; a
// keypad digit key gives its cursor code only when no text follows its
// key-down. Files dropped on the window go into the machine's drop queue.
// The keyboard buffer holds KEY_BUFFER_LIMIT bytes, like the PC's, so a
// held key stops soon after it is let go even when the program is slow to
// read.
//
// Pacing: a poll presents only when something changed (the machine's
// frame_writes grew, a palette was loaded, the window was exposed), at most
// once per PRESENT_INTERVAL_MS (a later poll presents the rest), and never
// waits for vertical sync. A poll that finds nothing new sleeps until input
// arrives or the tick count next changes, since a polling program's state
// can change only then; a program that has not read the tick count in its
// last TICK_INTEREST_POLLS polls cannot be waiting for it, and sleeps until
// input alone (an idle editor wakes for nothing). A present put off or a
// release held back shortens the sleep. After a wake, an input or a
// present, the program's next QUIET_POLLS polls do not sleep, so that each
// of its polling calls sees what changed. read_key with an empty buffer
// sleeps until input arrives.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "common/palette.h"
#include "common/platform.h"
#include "display/machine.h"
#include "display/window_driver.h"
#include "display/window_system.h"

namespace display_detail {

namespace {

constexpr Uint64 RELEASE_HOLD_MS = 100;     // longest a quick click is shown held unasked
constexpr Uint64 PRESENT_INTERVAL_MS = 8;   // half a frame at 60 Hz
constexpr Uint32 NO_WINDOW_SLEEP_MS = 100;  // one sleep of read_key without a window
constexpr Uint32 FOREVER = 0xFFFFFFFF;      // a wait with no time limit
// Polls after a read_ticks (or the start) that still wake at each tick: a
// few passes of a polling loop (the editor's has four polling calls).
constexpr std::uint32_t TICK_INTEREST_POLLS = 16;
// Polls after a wake, an input or a present that do not sleep, so that the
// program sees what changed before the driver waits again.
constexpr std::uint32_t QUIET_POLLS = 8;
constexpr std::size_t KEY_BUFFER_LIMIT = 32;  // bytes; keys beyond it are dropped
constexpr int EXTENDED_CODE = 256;  // window_type_key: 256 + the scan code of an extended key

// Where the picture lies in an area of width x height (window coordinates
// or renderer output pixels).
struct PictureRect {
    int x = 0;
    int y = 0;
    int w = SCREEN_WIDTH;
    int h = SCREEN_HEIGHT;
};

// The largest picture side the driver scales itself; a picture in a larger
// window stays this size, centred.
constexpr int PICTURE_MAX_SIDE = 16384;

// Where one column or row of the picture takes its colour from: a pixel of
// the frame buffer (column 0..319 or row 0..199), blended with the next one
// by weight / 256.
struct Sample {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;  // of second, 0..256
};

// The driver's own scaling into the window's framebuffer: per column and
// per row of the picture rectangle, its sample; and two frame buffer rows
// scaled across, the ones the last picture rows blended. Allocated by
// window_start.
struct Scaler {
    std::array<Sample, PICTURE_MAX_SIDE> columns{};
    std::array<Sample, PICTURE_MAX_SIDE> rows{};
    int width = 0;  // the picture rectangle the samples are for
    int height = 0;
    bool square = false;
    std::array<std::array<Uint32, PICTURE_MAX_SIDE>, 2> scaled_rows{};
    std::array<int, 2> scaled_row_of{-1, -1};  // the frame buffer row in each, -1 none
};

Scaler* scaler = nullptr;  // allocated by window_start, never freed

struct Window {
    SDL_Window* window = nullptr;
    // The picture goes into the window's framebuffer (draw_surface) unless
    // there is a renderer (HELMET_RENDERER=gpu, or a framebuffer that is not
    // 32 bits a pixel).
    SDL_Surface* surface = nullptr;  // as last drawn; SDL makes it anew after a resize
    int surface_w = 0;
    int surface_h = 0;
    // With the window system's own canvas (window_system.h): the surface the
    // picture is drawn into at the canvas's size, made by the driver.
    bool own_canvas = false;
    SDL_Surface* canvas = nullptr;
    // The area the picture was last laid out in, in the pixels it was drawn
    // at (window surface, canvas or renderer output); 0 before the first
    // present. Mouse positions are mapped through it.
    int drawn_w = 0;
    int drawn_h = 0;
    Uint32 colours_format = 0;  // the pixel format colours are in
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;  // 320 x 200 ARGB8888, streaming, nearest
    SDL_Texture* scaled = nullptr;  // whole-number multiple of 320 x 200, target, linear
    int scaled_w = 0;
    int scaled_h = 0;
    bool square = false;            // HELMET_ASPECT=square
    bool high_density = false;      // the window's pixels are the screen's own (window_system.h)
    std::uint32_t quiet_polls = 0;  // polls since a wake, an input or a present (QUIET_POLLS)

    // What the window shows: the frame buffer as it was when frame_writes
    // was shown_writes, through colours, the palette last loaded in the
    // window's pixel format (ARGB8888 for the renderer's texture).
    std::uint64_t shown_writes = 0;
    std::array<Uint32, 256> colours{};
    bool texture_stale = true;  // the texture must be converted again
    bool present_due = true;    // the window must be drawn again
    Uint64 last_present_ms = 0;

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

Window win;

PictureRect picture_rect(int width, int height, bool square)
{
    PictureRect r;
    if (width <= 0 || height <= 0)
        return r;
    if (square) {
        const int scale = std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT);
        if (scale >= 1) {
            r.w = SCREEN_WIDTH * scale;
            r.h = SCREEN_HEIGHT * scale;
        } else if (width * SCREEN_HEIGHT <= height * SCREEN_WIDTH) {
            r.w = width;  // smaller than one pixel a pixel: fit 16:10
            r.h = std::max(1, width * SCREEN_HEIGHT / SCREEN_WIDTH);
        } else {
            r.h = height;
            r.w = std::max(1, height * SCREEN_WIDTH / SCREEN_HEIGHT);
        }
    } else if (width * 3 <= height * 4) {
        r.w = width;
        r.h = std::max(1, width * 3 / 4);
    } else {
        r.h = height;
        r.w = std::max(1, height * 4 / 3);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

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

void set_mouse_position(int x, int y)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(win.window, &width, &height);
    const int drawn_w = win.drawn_w > 0 ? win.drawn_w : width;
    const int drawn_h = win.drawn_h > 0 ? win.drawn_h : height;
    const PictureRect r = picture_rect(drawn_w, drawn_h, win.square);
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

void type_keys(std::initializer_list<std::uint8_t> codes)
{
    if (machine().keys.count + codes.size() > KEY_BUFFER_LIMIT)
        return;  // a full keyboard buffer drops the key, as the BIOS does
    push_keys(std::span<const std::uint8_t>(codes.begin(), codes.size()));
}

// Keys without a character of their own: the PC scan code that follows the
// 0. The keypad's digit keys give these codes when they type no digit.
struct ExtendedKey {
    SDL_Keycode sym;
    std::uint8_t scan;
    bool keypad;
};
constexpr std::array<ExtendedKey, 30> EXTENDED_KEYS{{
    {SDLK_UP, 0x48, false},     {SDLK_DOWN, 0x50, false},     {SDLK_LEFT, 0x4B, false},
    {SDLK_RIGHT, 0x4D, false},  {SDLK_HOME, 0x47, false},     {SDLK_END, 0x4F, false},
    {SDLK_PAGEUP, 0x49, false}, {SDLK_PAGEDOWN, 0x51, false}, {SDLK_INSERT, 0x52, false},
    {SDLK_DELETE, 0x53, false}, {SDLK_F1, 0x3B, false},       {SDLK_F2, 0x3C, false},
    {SDLK_F3, 0x3D, false},     {SDLK_F4, 0x3E, false},       {SDLK_F5, 0x3F, false},
    {SDLK_F6, 0x40, false},     {SDLK_F7, 0x41, false},       {SDLK_F8, 0x42, false},
    {SDLK_F9, 0x43, false},     {SDLK_F10, 0x44, false},      {SDLK_KP_8, 0x48, true},
    {SDLK_KP_2, 0x50, true},    {SDLK_KP_4, 0x4B, true},      {SDLK_KP_6, 0x4D, true},
    {SDLK_KP_7, 0x47, true},    {SDLK_KP_1, 0x4F, true},      {SDLK_KP_9, 0x49, true},
    {SDLK_KP_3, 0x51, true},    {SDLK_KP_0, 0x52, true},      {SDLK_KP_PERIOD, 0x53, true},
}};

// Control keys that give a one-byte code; SDL sends no text for them.
struct ControlKey {
    SDL_Keycode sym;
    std::uint8_t code;
};
constexpr std::array<ControlKey, 5> CONTROL_KEYS{{
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_ESCAPE, 27},
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
}};

// Ctrl+A..Ctrl+Z give 1..26, as in a DOS console, with or without Shift;
// 0 for any other key. The letter is the layout's; on a layout whose keys
// give no Latin letters, the key's place on a US keyboard. Ctrl with Alt
// (AltGr on some systems) types characters of its own and gives no code.
std::uint8_t control_letter(const SDL_Keysym& key)
{
    if ((key.mod & KMOD_CTRL) == 0 || (key.mod & KMOD_ALT) != 0)
        return 0;
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<std::uint8_t>(key.sym - SDLK_a + 1);
    if (key.sym >= 0x80 && (key.sym & SDLK_SCANCODE_MASK) == 0 && key.scancode >= SDL_SCANCODE_A &&
        key.scancode <= SDL_SCANCODE_Z)
        return static_cast<std::uint8_t>(key.scancode - SDL_SCANCODE_A + 1);
    return 0;
}

void key_down(const SDL_Keysym& key)
{
    win.left_alt_down = (key.mod & KMOD_LALT) != 0;
    if (const std::uint8_t code = control_letter(key); code != 0) {
        type_keys({code});
        return;
    }
    for (const ControlKey& control : CONTROL_KEYS) {
        if (control.sym == key.sym) {
            type_keys({control.code});
            return;
        }
    }
    for (const ExtendedKey& extended : EXTENDED_KEYS) {
        if (extended.sym != key.sym)
            continue;
        if (extended.keypad)
            win.keypad_scan = extended.scan;  // unless its text follows
        else
            type_keys({0, extended.scan});
        return;
    }
}

// A keypad key types its digit or acts as a cursor key, depending on Num
// Lock, Shift and the keyboard layout; only the text event that follows
// its key-down tells which. Called before every other event and at the end
// of each batch.
void settle_keypad_key()
{
    if (win.keypad_scan != 0)
        type_keys({0, win.keypad_scan});
    win.keypad_scan = 0;
}

// Typed text, UTF-8: each printable ASCII character is one key. Other
// characters have no code here and are left out. Left Alt with a letter is
// a command chord, not typing.
void text_input(const char* text)
{
    if (win.left_alt_down)
        return;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F)
            type_keys({byte});
    }
}

// The renderer lost its textures (a graphics device reset): make them
// again; the next present fills them.
void recreate_textures()
{
    if (win.scaled != nullptr)
        SDL_DestroyTexture(win.scaled);
    win.scaled = nullptr;
    win.scaled_w = 0;
    win.scaled_h = 0;
    if (win.screen != nullptr)
        SDL_DestroyTexture(win.screen);
    win.screen = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (win.screen != nullptr)
        SDL_SetTextureScaleMode(win.screen, SDL_ScaleModeNearest);
    win.texture_stale = true;
    win.present_due = true;
}

// Applies one event to the machine; true when it was input or the window
// needs drawing again.
bool handle_event(const SDL_Event& event)
{
    Machine& m = machine();
    if (event.type == SDL_TEXTINPUT)
        win.keypad_scan = 0;  // the keypad key typed a character
    else
        settle_keypad_key();
    switch (event.type) {
    case SDL_QUIT:  // SIGINT or SIGTERM, as SDL reports them
        m.close_pending = true;
        return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m.close_pending = true;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            win.present_due = true;
            if (win.renderer == nullptr)
                win.texture_stale = true;  // the framebuffer is drawn whole
            return true;
        default:
            return false;
        }
    case SDL_RENDER_DEVICE_RESET:
        if (win.renderer != nullptr)
            recreate_textures();
        return true;
    case SDL_RENDER_TARGETS_RESET:  // the target is drawn anew at each present
        win.present_due = true;
        return true;
    case SDL_MOUSEMOTION:
        set_mouse_position(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        set_mouse_position(event.button.x, event.button.y);
        const int index = button_index(event.button.button);
        if (index < 0)
            return true;
        const auto bit = static_cast<std::uint16_t>(1u << index);
        const auto slot = static_cast<std::size_t>(index);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            m.buttons = static_cast<std::uint16_t>(m.buttons | bit);
            win.down_reads[slot] = m.status_reads;
            win.held_releases = static_cast<std::uint16_t>(win.held_releases & ~bit);
            ButtonPresses& presses = m.presses[static_cast<std::size_t>(index)];
            ++presses.count;
            presses.horizontal = m.horizontal;
            presses.vertical = m.vertical;
        } else if ((m.buttons & bit) != 0 && win.down_reads[slot] == m.status_reads) {
            win.held_releases = static_cast<std::uint16_t>(win.held_releases | bit);
            win.held_reads[slot] = m.status_reads;
            win.held_since_ms[slot] = SDL_GetTicks64();
        } else {
            m.buttons = static_cast<std::uint16_t>(m.buttons & ~bit);
        }
        return true;
    }
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        return true;
    case SDL_KEYUP:
        win.left_alt_down = (event.key.keysym.mod & KMOD_LALT) != 0;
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
    if (wanted != win.cursor_shown) {
        SDL_ShowCursor(wanted);
        win.cursor_shown = wanted;
    }
}

// Takes every event, first reading the X connection when pump is set
// (SDL_WaitEventTimeout has just read it otherwise); true when any was
// input.
bool take_events(bool pump)
{
    if (pump)
        SDL_PumpEvents();
    bool input = false;
    SDL_Event event{};
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        input = handle_event(event) || input;
    settle_keypad_key();
    return input;
}

// True when the program may have changed the frame buffer or loaded a
// palette since the window last showed them.
bool picture_changed()
{
    const Machine& m = machine();
    return m.palette_changed || win.texture_stale || m.frame_writes != win.shown_writes;
}

bool convert_texture()
{
    Machine& m = machine();
    if (m.palette_changed || win.texture_stale) {
        for (std::size_t i = 0; i < win.colours.size(); ++i) {
            win.colours[i] = 0xFF000000u | (Uint32{widen_component(m.palette[3 * i])} << 16) |
                             (Uint32{widen_component(m.palette[3 * i + 1])} << 8) |
                             Uint32{widen_component(m.palette[3 * i + 2])};
        }
        m.palette_changed = false;
    }
    win.shown_writes = m.frame_writes;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win.screen, nullptr, &pixels, &pitch) != 0)
        return false;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
        const std::uint8_t* source = m.frame.data() + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            row[x] = win.colours[source[x]];
    }
    SDL_UnlockTexture(win.screen);
    win.texture_stale = false;
    return true;
}

// The intermediate target for a picture of w x h output pixels; nullptr
// when the renderer has no render targets.
SDL_Texture* scaled_target(int w, int h)
{
    if (SDL_RenderTargetSupported(win.renderer) != SDL_TRUE)
        return nullptr;
    const int want_w = SCREEN_WIDTH * std::max(1, w / SCREEN_WIDTH);
    const int want_h = SCREEN_HEIGHT * std::max(1, h / SCREEN_HEIGHT);
    if (win.scaled != nullptr && win.scaled_w == want_w && win.scaled_h == want_h)
        return win.scaled;
    if (win.scaled != nullptr)
        SDL_DestroyTexture(win.scaled);
    win.scaled = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   want_w, want_h);
    win.scaled_w = win.scaled != nullptr ? want_w : 0;
    win.scaled_h = win.scaled != nullptr ? want_h : 0;
    if (win.scaled != nullptr)
        SDL_SetTextureScaleMode(win.scaled, SDL_ScaleModeLinear);
    return win.scaled;
}

// c0 blended with c1 by weight / 256, each of the four bytes on its own, so
// that any 32-bit pixel format with 8-bit components blends right.
Uint32 blend(Uint32 c0, Uint32 c1, Uint32 weight)
{
    const Uint32 keep = 256 - weight;
    const Uint32 low =
        (((c0 & 0x00FF00FFu) * keep + (c1 & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const Uint32 high =
        (((c0 >> 8) & 0x00FF00FFu) * keep + ((c1 >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return low | high;
}

// The samples of one axis: a picture of length pixels showing count frame
// buffer pixels, each first repeated by the whole-number scale, then the
// result stretched linearly to length (pixel centres matched, edges held).
void make_samples(int length, int count, Sample* samples)
{
    const int scale = std::max(1, length / count);
    const int whole = count * scale;  // the whole-number scaled length
    for (int i = 0; i < length; ++i) {
        const double at = std::clamp((i + 0.5) * whole / length - 0.5, 0.0, whole - 1.0);
        const int first = static_cast<int>(at);
        const int second = std::min(first + 1, whole - 1);
        const auto weight = static_cast<std::uint16_t>((at - first) * 256 + 0.5);
        Sample& sample = samples[i];
        sample.first = static_cast<std::uint16_t>(first / scale);
        sample.second = static_cast<std::uint16_t>(second / scale);
        sample.weight = sample.first == sample.second ? 0 : weight;
    }
}

// Frame buffer row source scaled across the picture's width, from the two
// kept; made when neither holds it, over the one not holding keep.
const Uint32* scaled_row(int source, int keep)
{
    Scaler& z = *scaler;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        if (z.scaled_row_of[slot] == source)
            return z.scaled_rows[slot].data();
    }
    const std::size_t slot = z.scaled_row_of[0] == keep ? 1 : 0;
    const std::uint8_t* pixels = machine().frame.data() + source * SCREEN_WIDTH;
    Uint32* out = z.scaled_rows[slot].data();
    for (int x = 0; x < z.width; ++x) {
        const Sample& sample = z.columns[static_cast<std::size_t>(x)];
        const Uint32 c0 = win.colours[pixels[sample.first]];
        out[x] =
            sample.weight == 0 ? c0 : blend(c0, win.colours[pixels[sample.second]], sample.weight);
    }
    z.scaled_row_of[slot] = source;
    return out;
}

// The surface of the canvas's size that the picture is drawn into with the
// window system's own canvas, made anew when the canvas's size changed;
// nullptr while the canvas has no pixels or no memory is left.
SDL_Surface* canvas_surface()
{
    int width = 0;
    int height = 0;
    canvas_size(&width, &height);
    if (width <= 0 || height <= 0)
        return nullptr;
    if (win.canvas != nullptr && win.canvas->w == width && win.canvas->h == height)
        return win.canvas;
    if (win.canvas != nullptr)
        SDL_FreeSurface(win.canvas);
    // Bytes red, green, blue, alpha in memory, as the canvas takes them.
    win.canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    return win.canvas;
}

// Draws the picture into the window's framebuffer and shows it; after a
// resize or an expose the whole window, bars included.
void draw_surface()
{
    Machine& m = machine();
    SDL_Surface* surface = win.own_canvas ? canvas_surface() : SDL_GetWindowSurface(win.window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4)
        return;
    const bool fresh = surface != win.surface || surface->w != win.surface_w ||
                       surface->h != win.surface_h || win.texture_stale;
    if (m.palette_changed || fresh || win.colours_format != surface->format->format) {
        for (std::size_t i = 0; i < win.colours.size(); ++i) {
            win.colours[i] = SDL_MapRGB(surface->format, widen_component(m.palette[3 * i]),
                                        widen_component(m.palette[3 * i + 1]),
                                        widen_component(m.palette[3 * i + 2]));
        }
        win.colours_format = surface->format->format;
        m.palette_changed = false;
    }
    PictureRect r = picture_rect(surface->w, surface->h, win.square);
    r.x += std::max(0, r.w - PICTURE_MAX_SIDE) / 2;
    r.y += std::max(0, r.h - PICTURE_MAX_SIDE) / 2;
    r.w = std::min(r.w, PICTURE_MAX_SIDE);
    r.h = std::min(r.h, PICTURE_MAX_SIDE);
    Scaler& z = *scaler;
    if (z.width != r.w || z.height != r.h || z.square != win.square) {
        make_samples(r.w, SCREEN_WIDTH, z.columns.data());
        make_samples(r.h, SCREEN_HEIGHT, z.rows.data());
        z.width = r.w;
        z.height = r.h;
        z.square = win.square;
    }
    z.scaled_row_of = {-1, -1};

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    if (fresh)
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int y = 0; y < r.h; ++y) {
        const Sample& sample = z.rows[static_cast<std::size_t>(y)];
        auto* out =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(r.y + y) * surface->pitch) +
            r.x;
        const Uint32* first = scaled_row(sample.first, sample.second);
        if (sample.weight == 0) {
            std::copy(first, first + r.w, out);
            continue;
        }
        const Uint32* second = scaled_row(sample.second, sample.first);
        for (int x = 0; x < r.w; ++x)
            out[x] = blend(first[x], second[x], sample.weight);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    win.shown_writes = m.frame_writes;
    win.texture_stale = false;
    win.surface = surface;
    win.surface_w = surface->w;
    win.surface_h = surface->h;
    win.drawn_w = surface->w;
    win.drawn_h = surface->h;
    if (win.own_canvas) {
        const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
        if (fresh)
            show_on_canvas(pixels, surface->w, surface->h, 0, 0, surface->w, surface->h);
        else
            show_on_canvas(pixels, surface->w, surface->h, r.x, r.y, r.w, r.h);
    } else if (fresh) {
        SDL_UpdateWindowSurface(win.window);
    } else {
        const SDL_Rect picture{r.x, r.y, r.w, r.h};
        SDL_UpdateWindowSurfaceRects(win.window, &picture, 1);
    }
}

void present()
{
    win.present_due = false;
    win.last_present_ms = SDL_GetTicks64();
    if (win.renderer == nullptr) {
        draw_surface();
        return;
    }
    if (win.screen == nullptr)
        return;  // no texture after a device reset: nothing can be shown
    if (picture_changed() && !convert_texture())
        return;
    int out_w = 0;
    int out_h = 0;
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    win.drawn_w = out_w;
    win.drawn_h = out_h;
    const PictureRect r = picture_rect(out_w, out_h, win.square);
    const SDL_Rect destination{r.x, r.y, r.w, r.h};

    SDL_SetRenderTarget(win.renderer, nullptr);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    const bool whole_scale = r.w % SCREEN_WIDTH == 0 && r.h % SCREEN_HEIGHT == 0;
    SDL_Texture* target = whole_scale ? nullptr : scaled_target(r.w, r.h);
    if (target != nullptr && SDL_SetRenderTarget(win.renderer, target) == 0) {
        SDL_RenderCopy(win.renderer, win.screen, nullptr, nullptr);
        SDL_SetRenderTarget(win.renderer, nullptr);
        SDL_RenderCopy(win.renderer, target, nullptr, &destination);
    } else {
        SDL_SetRenderTarget(win.renderer, nullptr);
        SDL_RenderCopy(win.renderer, win.screen, nullptr, &destination);
    }
    SDL_RenderPresent(win.renderer);
}

// Presents when something changed and the last present is old enough.
// Gives true when it presented, and in *wait_ms how long a sleep may last
// before a deferred present is due.
bool show_changes(Uint32* wait_ms)
{
    if (!win.present_due && !picture_changed())
        return false;
    const Uint64 now = SDL_GetTicks64();
    const Uint64 due = win.last_present_ms + PRESENT_INTERVAL_MS;
    if (now >= due) {
        present();
        return true;
    }
    win.present_due = true;
    *wait_ms = std::min<Uint32>(*wait_ms, static_cast<Uint32>(due - now));
    return false;
}

// The first window size: the largest whole multiple of the picture's
// shape that leaves room for the desktop around it.
void first_size(int* width, int* height)
{
    const int unit_w = SCREEN_WIDTH;
    const int unit_h = win.square ? SCREEN_HEIGHT : 240;
    int scale = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // At most 85 % of the usable area each way, for borders and panels.
        scale = std::max(1, std::min(usable.w * 85 / 100 / unit_w, usable.h * 85 / 100 / unit_h));
    }
    *width = unit_w * scale;
    *height = unit_h * scale;
}

void destroy_window()
{
    if (win.scaled != nullptr)
        SDL_DestroyTexture(win.scaled);
    if (win.screen != nullptr)
        SDL_DestroyTexture(win.screen);
    if (win.renderer != nullptr)
        SDL_DestroyRenderer(win.renderer);
    if (win.canvas != nullptr)
        SDL_FreeSurface(win.canvas);
    if (win.window != nullptr)
        SDL_DestroyWindow(win.window);
    win = Window{};
    // SDL's video stays up until the process ends: shutting it down would
    // unload the libraries it opened (X11, the GL drivers), and the blocks
    // they keep for the process's life would then show in the sanitizer
    // build as leaks of no known origin, which no suppression can name.
}

// SDL's dummy and offscreen video drivers open no window anyone can see.
bool is_hidden_driver(const char* name)
{
    return name != nullptr &&
           (SDL_strcasecmp(name, "dummy") == 0 || SDL_strcasecmp(name, "offscreen") == 0);
}

// Room for the reason in the line that says why no window can be had.
using Reason = std::array<char, 256>;

// What is tried, for the line when SDL cannot open it.
std::array<char, 128> tried_display{};

// Whether a display may be had before SDL is asked: false, with the reason,
// when SDL_VIDEODRIVER names a driver without windows, or when the system
// offers none (window_system.h).
bool display_reachable(Reason& reason)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (is_hidden_driver(driver)) {
        std::snprintf(reason.data(), reason.size(), "SDL_VIDEODRIVER=%.64s opens no window",
                      driver);
        return false;
    }
    const WindowSystem system = find_window_system();
    if (!system.reachable) {
        std::snprintf(reason.data(), reason.size(), "%s", system.reason.data());
        return false;
    }
    if (system.video_drivers[0] != '\0')
        SDL_SetHint(SDL_HINT_VIDEODRIVER, system.video_drivers.data());
    tried_display = system.tried;
    win.high_density = system.high_density;
    win.own_canvas = system.own_canvas;
    return true;
}

bool start_video(Reason& reason)
{
    // A helmet editor has no reason to keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Closing the window is a request the program answers (the editor asks
    // about unsaved changes); only SIGINT and SIGTERM come as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (tried_display[0] != '\0')
            std::snprintf(reason.data(), reason.size(), "%s cannot be opened, SDL: %s",
                          tried_display.data(), SDL_GetError());
        else
            std::snprintf(reason.data(), reason.size(), "SDL: %s", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (is_hidden_driver(driver)) {
        std::snprintf(reason.data(), reason.size(), "SDL offers only its %s video driver", driver);
        return false;
    }
    return true;
}

bool make_window(Reason& reason)
{
    const char* aspect = std::getenv("HELMET_ASPECT");
    win.square = aspect != nullptr && std::strcmp(aspect, "square") == 0;

    int width = 0;
    int height = 0;
    first_size(&width, &height);
    // Files dropped on the window come as SDL_DROPFILE; the window must be
    // made after this so that it takes drops.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    win.window = SDL_CreateWindow(
        machine().title.data(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_RESIZABLE | (win.high_density ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    if (win.window != nullptr) {
        SDL_SetWindowMinimumSize(win.window, SCREEN_WIDTH, win.square ? SCREEN_HEIGHT : 240);
        const char* renderer = std::getenv("HELMET_RENDERER");
        if (renderer != nullptr && std::strcmp(renderer, "gpu") == 0) {
            win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        } else if (win.own_canvas) {
            return true;
        } else {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            const SDL_Surface* surface = SDL_GetWindowSurface(win.window);
            if (surface != nullptr && surface->format->BytesPerPixel == 4)
                return true;
            win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (win.renderer != nullptr) {
        win.screen = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    if (win.screen == nullptr) {
        std::snprintf(reason.data(), reason.size(), "SDL cannot make a window: %s", SDL_GetError());
        return false;
    }
    SDL_SetTextureScaleMode(win.screen, SDL_ScaleModeNearest);
    return true;
}

// 1,193,180 ticks take exactly 65,536 s.
constexpr long long TICKS_PER_PERIOD = 1193180;
constexpr long long US_PER_PERIOD = 65536LL * 1000000;

// Milliseconds until the tick count next changes, rounded up, so that the
// new tick has come when a sleep of that long ends.
Uint32 ms_to_next_tick()
{
    const long long now_us = microseconds_since_midnight();
    const long long tick = now_us * TICKS_PER_PERIOD / US_PER_PERIOD;
    const long long next_us =
        ((tick + 1) * US_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
    return static_cast<Uint32>(std::max(1LL, (next_us - now_us + 999) / 1000));
}

// Milliseconds until a held release is let go unasked (apply_held_releases),
// or FOREVER when none is held.
Uint32 ms_to_held_release()
{
    Uint32 wait_ms = FOREVER;
    const Uint64 now = SDL_GetTicks64();
    for (std::size_t slot = 0; slot < win.held_since_ms.size(); ++slot) {
        if ((win.held_releases & (1u << slot)) == 0)
            continue;
        const Uint64 due = win.held_since_ms[slot] + RELEASE_HOLD_MS;
        wait_ms = std::min<Uint32>(wait_ms, due > now ? static_cast<Uint32>(due - now) : 1);
    }
    return wait_ms;
}

void sleep_ms(long ms)
{
    timespec pause{0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace

bool window_start()
{
    scaler = allocate_block<Scaler>();
    return scaler != nullptr;
}

bool window_open()
{
    if (win.window != nullptr) {
        win.present_due = true;
        return true;
    }
    Reason reason{};
    if (scaler == nullptr && !window_start()) {
        std::fprintf(stderr, "%s: not enough near memory\n", machine().program_name);
        return false;
    }
    if (!display_reachable(reason) || !start_video(reason) || !make_window(reason)) {
        destroy_window();
        std::fprintf(stderr,
                     "%s: no display to open a window on (%s); HELMET_SCRIPT runs without one\n",
                     machine().program_name, reason.data());
        return false;
    }
    SDL_StartTextInput();
    win.texture_stale = true;
    win.present_due = true;
    update_cursor();
    return true;
}

void window_show_title()
{
    if (win.window != nullptr)
        SDL_SetWindowTitle(win.window, machine().title.data());
}

void window_type_key(int code)
{
    if (win.window == nullptr)
        return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    SDL_PushEvent(&event);
}

void window_close()
{
    if (win.window != nullptr)
        destroy_window();
}

// Lets go of the releases held back once an answer has shown the button
// down, or when nobody asked for long enough.
void apply_held_releases()
{
    Machine& m = machine();
    const Uint64 now = SDL_GetTicks64();
    for (std::size_t slot = 0; slot < win.held_reads.size(); ++slot) {
        const auto bit = static_cast<std::uint16_t>(1u << slot);
        if ((win.held_releases & bit) == 0)
            continue;
        if (m.status_reads != win.held_reads[slot] ||
            now - win.held_since_ms[slot] >= RELEASE_HOLD_MS) {
            m.buttons = static_cast<std::uint16_t>(m.buttons & ~bit);
            win.held_releases = static_cast<std::uint16_t>(win.held_releases & ~bit);
        }
    }
}

void window_poll(bool wait_for_input)
{
    if (win.window == nullptr) {
        // No window, no input: a wait must not spin.
        if (wait_for_input)
            sleep_ms(NO_WINDOW_SLEEP_MS);
        return;
    }
    Machine& m = machine();
    apply_held_releases();
    bool input = take_events(true);
    update_shift_flags();
    update_cursor();
    const bool watching_ticks = !wait_for_input && m.polls_since_ticks_read < TICK_INTEREST_POLLS;
    if (m.polls_since_ticks_read < TICK_INTEREST_POLLS)
        ++m.polls_since_ticks_read;
    Uint32 wait_ms = watching_ticks ? ms_to_next_tick() : FOREVER;
    const bool presented = show_changes(&wait_ms);
    // Something to do: the program gets control back at once. A release
    // held back waits for the program's next mouse_status, which must not
    // come a sleep later.
    const bool release_held = win.held_releases != 0 && !wait_for_input;
    if (input || presented || key_waiting() || m.close_pending || release_held) {
        win.quiet_polls = 0;
        return;
    }
    // What the last wake brought is looked at over the program's next
    // polls: a pass of the editor's loop asks for keys, then for the mouse.
    // Were the second to sleep, it would answer with the state of the
    // input after next, and a stroke would miss every other cell.
    if (!wait_for_input && win.quiet_polls < QUIET_POLLS) {
        ++win.quiet_polls;
        return;
    }
    win.quiet_polls = 0;
    for (;;) {
        wait_ms = std::min(wait_ms, ms_to_held_release());
        SDL_Event event{};
        const int got = wait_ms == FOREVER
                            ? SDL_WaitEvent(&event)
                            : SDL_WaitEventTimeout(&event, static_cast<int>(wait_ms));
        if (got != 0) {
            input = handle_event(event);
            input = take_events(false) || input;
            update_shift_flags();
        }
        apply_held_releases();
        update_cursor();
        wait_ms = watching_ticks ? ms_to_next_tick() : FOREVER;
        // The program has not run since the check above, so the picture
        // can only need a present that was put off or an expose.
        if (win.present_due)
            show_changes(&wait_ms);
        if (!wait_for_input || input || m.close_pending)
            return;
    }
}

std::uint32_t window_ticks()
{
    // 1,193,180 / 65,536 ticks a second; below 1,573,040 a day.
    return static_cast<std::uint32_t>(microseconds_since_midnight() * TICKS_PER_PERIOD /
                                      US_PER_PERIOD);
}

}  // namespace display_detail
